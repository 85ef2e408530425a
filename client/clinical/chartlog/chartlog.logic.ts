import { phrase, translate } from '../../core/i18n';
import { parseCalendarDate } from '../../core/lib/dates';
import type { TimelineEvent } from './types';

export const SOURCE_LABELS: Record<string, string> = {
  session: phrase('Session'),
  note: phrase('Note'),
  assessment: phrase('Assessment'),
  document: phrase('Document'),
  treatment_plan: phrase('Treatment plan'),
  safety_plan: phrase('Safety plan'),
  risk_level: phrase('Risk level'),
  letter: phrase('Letter'),
  portal: phrase('Portal'),
  invoice: phrase('Invoice'),
  alert: phrase('Alert'),
  outreach: phrase('Outreach'),
  agent_action: phrase('Assistant action'),
};

export const sourceLabel = (source: string) => (SOURCE_LABELS[source] ? translate(SOURCE_LABELS[source]) : source.replace(/_/g, ' '));

export interface DayGroup {
  day: string;
  events: TimelineEvent[];
}

/** Consecutive events of one day together, in the order the service sent them (newest first). */
export function groupByDay(events: readonly TimelineEvent[], hidden: ReadonlySet<string> = new Set()): DayGroup[] {
  const groups: DayGroup[] = [];
  for (const event of events) {
    if (hidden.has(event.source)) continue;
    const last = groups[groups.length - 1];
    if (last && last.day === event.day) last.events.push(event);
    else groups.push({ day: event.day, events: [event] });
  }
  return groups;
}

/** "Today", "Yesterday", else the weekday and date, with the year only when it is not this one. */
export function dayHeading(day: string, today: string, yesterday: string, locale?: string): string {
  if (day === today) return translate('Today');
  if (day === yesterday) return translate('Yesterday');
  const date = parseCalendarDate(day);
  if (!date) return day;
  const sameYear = day.slice(0, 4) === today.slice(0, 4);
  return new Intl.DateTimeFormat(locale, {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    ...(sameYear ? {} : { year: 'numeric' }),
  }).format(date);
}

export const FIELD_LABELS: Record<string, string> = {
  diagnoses: phrase('Diagnosis'),
  icd10_codes: phrase('ICD-10 codes'),
  record_mode: phrase('Record mode'),
  legal_hold: phrase('Legal hold'),
  case_type: phrase('Case type'),
};

export const fieldLabel = (key: string) => (FIELD_LABELS[key] ? translate(FIELD_LABELS[key]) : key.replace(/_/g, ' '));

/** "Ana María" → "Ana-Mar-a"; the export's file is named after the client this way. */
export function recordSlug(name: unknown): string {
  const slug = (typeof name === 'string' ? name : '').replace(/[^A-Za-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return slug || 'client';
}
