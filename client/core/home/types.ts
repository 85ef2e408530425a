export type { BriefingRecord, HomeAlert, NeedsAttention, ReadinessRecord, StatsRecord } from './home.logic';
export type { SummaryNotes as SummaryNotesLike } from './roles.logic';
