// What other features may use of measures: the instrument library and its scoring (one
// source for every score shown), the dialogs that give or send a measure, and the client-side
// answering form with its crisis resources (the portal shows those too).
export { AdministerDialog } from './AdministerDialog';
export { administer, assessmentKeys, dismissCheckin, fetchAssessments, fetchCheckins, type AdministerBody } from './api';
export { moodColor } from './assessments.logic';
export { CheckinDialog } from './CheckinDialog';
export { CrisisResources } from './CrisisResources';
export { InstrumentForm } from './InstrumentForm';
export type { PublicLink, PublicResult } from './publicApi';
export {
  BUILTIN_IDS,
  builtinInstrument,
  formatPercentChange,
  instrumentById,
  instrumentLabel,
  instrumentName,
  INSTRUMENTS,
  isPercentage,
  maxScore,
  NOTE_ALERT_TEXT,
  noteAlert,
  scoreAnswers,
  type BuiltinId,
  type InstrumentDefinition,
  type Trend,
} from './scoring';
export { SendLinkDialog } from './SendLinkDialog';
export type { Response } from './types';
