import type { Db } from '../db.js';
import { type ChartEvent, chartRecordSources } from '../shared/chartRecords.js';
import { addDays, clinicianZone, dayOf, todayIn } from '../shared/clinicianDay.js';

/** Source names the client may ask for, grouped as the chart's filters name them. */
export const SOURCE_GROUPS: Record<string, readonly string[]> = {
  notes: ['session', 'note'],
  assessments: ['assessment'],
  documents: ['document'],
  plans: ['treatment_plan'],
  safety: ['risk_level', 'safety_plan'],
  letters: ['letter'],
  portal: ['portal'],
};

export interface TimelineEvent extends ChartEvent {
  day: string;
  /** Dated by calendar day only: the time of day is not known. */
  all_day: boolean;
}

/** Every source's events, newest first, each with the clinician's calendar day it fell on. */
export function allEvents(db: Db, patientId: number, zone: string): TimelineEvent[] {
  return chartRecordSources()
    .flatMap((source) => source.events(db, patientId))
    .map((event) => ({ ...event, day: event.day ?? dayOf(event.createdAt, zone), all_day: event.day !== undefined }))
    .sort((a, b) =>
      a.day !== b.day ? (a.day < b.day ? 1 : -1) : a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0,
    );
}

export function timelinePage(
  db: Db,
  therapistId: number,
  patientId: number,
  query: { sources?: string; limit?: string; offset?: string },
) {
  const zone = clinicianZone(db, therapistId);
  const wanted = (query.sources ?? '')
    .split(',')
    .map((name) => name.trim())
    .flatMap((name) => SOURCE_GROUPS[name] ?? []);
  const limit = Math.min(300, Math.max(1, Number.parseInt(query.limit ?? '', 10) || 50));
  const offset = Math.max(0, Number.parseInt(query.offset ?? '', 10) || 0);
  const events = allEvents(db, patientId, zone).filter((event) => wanted.length === 0 || wanted.includes(event.source));
  const today = todayIn(zone);
  return {
    events: events.slice(offset, offset + limit),
    total: events.length,
    next_offset: offset + limit < events.length ? offset + limit : null,
    today,
    yesterday: addDays(today, -1),
  };
}
