import dayjs from 'dayjs';
import { phrase, translate } from '../../core/i18n';
import {
  SITE_COLORS,
  type Bucket,
  type EntryFields,
  type HistoryItem,
  type HoursCategory,
  type HoursEntry,
  type HoursProfile,
  type HoursSite,
  type ImportSummaryRow,
  type Period,
  type SiteColor,
  type TrackedFields,
} from './types';
import { formatHours } from '../../core/lib/format';
import type { SignedNote } from '../../clinical/sessions';

export const BUCKET_LABELS: Record<Bucket, { label: string; short: string }> = {
  direct: { label: phrase('Direct service'), short: phrase('Direct service') },
  relational: { label: phrase('Relational (couples / families / groups)'), short: phrase('Relational') },
  advocacy: { label: phrase('Client-centered advocacy'), short: phrase('Advocacy') },
  live_supervision: { label: phrase('Live supervision'), short: phrase('Live sup') },
  case_supervision: { label: phrase('Case-report supervision'), short: phrase('Case-report sup') },
  training: { label: phrase('Trainings & CEs'), short: phrase('Trainings') },
  other: { label: phrase('Other (paperwork, indirect)'), short: phrase('Other') },
};

/** Remembered on the device: the category the clinician logged last. */
export const LAST_CATEGORY_KEY = 'nuvo.hours.lastCategoryId';

/** "HH:MM" on a 12-hour clock ("00:30" → "12:30 AM"); anything else is returned unchanged. */
export function formatClock(value: string): string {
  const match = /^(\d{1,2}):(\d{2})$/.exec(value);
  if (!match) return value;
  const hour = Number(match[1]);
  if (hour > 23) return value;
  return `${hour % 12 === 0 ? 12 : hour % 12}:${match[2]} ${hour < 12 ? 'AM' : 'PM'}`;
}

const minutesOf = (value: string): number | null => {
  const match = /^([01]?\d|2[0-3]):([0-5]\d)$/.exec(value.trim());
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
};

/** Hours between two clock times, over midnight when the end is earlier; null when not fillable. */
export function hoursFromTimes(start: string, end: string): number | null {
  const from = minutesOf(start);
  const to = minutesOf(end);
  if (from === null || to === null) return null;
  let span = to - from;
  if (span < 0) span += 1440;
  const hours = Math.round((span / 60) * 100) / 100;
  return hours > 0 && hours <= 24 ? hours : null;
}

/** The clinician's own calendar day, never a UTC date taken from an instant. */
export function localToday(now: Date = new Date()): string {
  return dayjs(now).format('YYYY-MM-DD');
}

export function periodTotal(profile: HoursProfile | undefined, period: Period): number {
  const rows = profile?.totals[period]?.perBucket ?? [];
  return Math.round(rows.reduce((sum, row) => sum + row.logged, 0) * 100) / 100;
}

export interface Progress {
  /** Shown whenever the goal is above 0. */
  percent: number | null;
  /** A bar only with both a goal and a goal type. */
  bar: { width: number; color: 'red' | 'yellow' | 'green' | 'brand'; text: string } | null;
  caption: string;
}

export function progressOf(category: Pick<HoursCategory, 'goal_hours' | 'goal_type'>, logged: number): Progress {
  const goal = category.goal_hours;
  const percent = goal !== null && goal > 0 ? Math.min(100, Math.round((logged / goal) * 100)) : null;
  let bar: Progress['bar'] = null;
  if (goal !== null && goal > 0 && category.goal_type) {
    const ratio = Math.round((logged / goal) * 100);
    const isMax = category.goal_type === 'max';
    const color = isMax ? (logged > goal ? 'red' : 'yellow') : ratio >= 100 ? 'green' : 'brand';
    bar = {
      width: Math.max(0, Math.min(100, ratio)),
      color,
      text: `${formatHours(logged)} / ${formatHours(goal)} ${isMax ? '(max)' : '(min)'}`,
    };
  }
  const caption =
    category.goal_type === 'min'
      ? phrase('Minimum requirement')
      : category.goal_type === 'max'
        ? phrase('Maximum allowed')
        : phrase('Target');
  return { percent, bar, caption };
}

/** The days a catch-up offers: `days` calendar days ending the day before `today`. */
export function catchUpDays(today: string, days = 14): string[] {
  const end = dayjs(today).subtract(1, 'day');
  return Array.from({ length: days }, (_, index) => end.subtract(days - 1 - index, 'day').format('YYYY-MM-DD'));
}

/** Every month ("YYYY-MM") a list of days touches, in order. */
export function monthsOf(days: string[]): string[] {
  return [...new Set(days.map((day) => day.slice(0, 7)))].sort();
}

/** Days of the range without logged hours, sorted. */
export function gapDays(days: string[], logged: { date: string; hours: number }[]): string[] {
  const hours = new Map(logged.map((day) => [day.date, day.hours]));
  return days.filter((day) => !(hours.get(day) ?? 0)).sort();
}

/** Totals-summary rows that would add hours: mapped to a category, with more than 0 missing. */
export function reconcileRows(rows: (ImportSummaryRow & { category_id: number | null; hours: number; included: boolean })[]) {
  return rows
    .filter((row) => row.included && row.category_id !== null && row.hours > 0)
    .map((row) => ({ category_id: row.category_id as number, hours: row.hours }));
}

/** A note just signed, as the note page hands it to the hours log. */
export type SignedSession = SignedNote;

/**
 * The entry logged in one click after a note is signed: the relational category for couples and
 * families, else direct, else the first; hours from the session's minutes, else 1; a source
 * reference the service recognises when the same session is logged again.
 */
export function sessionEntry(categories: HoursCategory[], session: SignedSession, today: string): EntryFields | null {
  const ordered = [...categories].sort((a, b) => a.sort_order - b.sort_order);
  const category =
    (session.relational ? ordered.find((c) => c.bucket === 'relational') : undefined) ??
    ordered.find((c) => c.bucket === 'direct') ??
    ordered[0];
  if (!category) return null;
  const hours = session.minutes && session.minutes > 0 ? Math.round((session.minutes / 60) * 100) / 100 : 1;
  const date = session.date ?? today;
  const source_ref =
    session.clientId !== null && session.date ? `session-day-${session.clientId}-${session.date}` : `session-${session.sessionId ?? date}`;
  return {
    entry_date: date,
    category_id: category.id,
    hours,
    title: 'Auto-logged from signed session',
    source: 'session_auto',
    source_ref,
  };
}

/** Hours per month and bucket for the progress chart, oldest month first. */
export function monthlySeries(
  entries: { entry_date: string; category_id: number; hours: number }[],
  categories: HoursCategory[],
  months = 6,
  today: string,
) {
  const bucketOf = new Map(categories.map((category) => [category.id, category.bucket]));
  const end = dayjs(today).startOf('month');
  const keys = Array.from({ length: months }, (_, index) => end.subtract(months - 1 - index, 'month').format('YYYY-MM'));
  const rows = new Map(keys.map((key) => [key, { month: key } as Record<string, number | string>]));
  for (const entry of entries) {
    const row = rows.get(entry.entry_date.slice(0, 7));
    const bucket = bucketOf.get(entry.category_id);
    if (!row || !bucket) continue;
    row[bucket] = Math.round(((Number(row[bucket]) || 0) + entry.hours) * 100) / 100;
  }
  return keys.map((key) => rows.get(key) as Record<string, number | string>);
}

/** The link a supervisor opens: on the public web origin, never the page's own (nuvo://localhost in the desktop host). */
export function shareUrl(origin: string, token: string): string {
  return `${origin}/hours-share/${encodeURIComponent(token)}`;
}

/**
 * The associate ledger: all hours against the total goal (3000 without one), direct against 1750,
 * relational against 500, and weeks with supervision against 104.
 */
export function ledgerOf(profile: Pick<HoursProfile, 'totals' | 'categories'>, entries: { entry_date: string; category_id: number }[]) {
  const allTime = profile.totals.all_time?.perBucket ?? [];
  const bucket = (name: Bucket) => allTime.find((row) => row.bucket === name)?.logged ?? 0;
  const total = Math.round(allTime.reduce((sum, row) => sum + row.logged, 0) * 100) / 100;
  const supervision = new Set(
    profile.categories.filter((c) => c.bucket === 'live_supervision' || c.bucket === 'case_supervision').map((c) => c.id),
  );
  const weeks = new Set(
    entries
      .filter((entry) => supervision.has(entry.category_id))
      .map((entry) => dayjs(entry.entry_date).startOf('week').format('YYYY-MM-DD')),
  ).size;
  const row = (label: string, value: number, goal: number) => ({
    label,
    value,
    goal,
    percent: Math.min(100, Math.round((value / goal) * 100)),
  });
  return [
    row(phrase('Total hours'), total, 3000),
    row(phrase('Direct hours'), bucket('direct'), 1750),
    row(phrase('Relational hours'), bucket('relational'), 500),
    row(phrase('Supervision weeks'), weeks, 104),
  ];
}

/** The sentence under the minutes field: what the call adds, or why it does not count. */
export function callVerdict(minutes: number, threshold: number): { counts: boolean; hours: string } {
  const whole = Math.round(minutes);
  return { counts: whole >= threshold, hours: formatHours(Math.round((whole / 60) * 100) / 100) };
}

/** The rows with one of them changed: how a table of entries edits a cell. */
export function changeRow<T>(rows: readonly T[], index: number, change: Partial<T>): T[] {
  return rows.map((row, at) => (at === index ? { ...row, ...change } : row));
}

/** The theme colour each site colour is drawn with. */
export const SITE_SWATCH: Record<SiteColor, string> = {
  teal: 'teal',
  indigo: 'indigo',
  rose: 'pink',
  amber: 'yellow',
  violet: 'violet',
  emerald: 'green',
  sky: 'cyan',
  orange: 'orange',
};

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export type SiteChoice = { kind: 'none' } | { kind: 'existing'; id: number } | { kind: 'new'; name: string; color: SiteColor };

/**
 * What the typed site stands for: nothing, a site of that name (letter case and spacing aside),
 * the entry's own site when its name is kept (even once archived), or a new site that takes the
 * next colour of the rotation.
 */
export function resolveSite(typed: string, sites: HoursSite[], own?: { id: number; name: string } | null): SiteChoice {
  const name = typed.trim();
  if (name === '') return { kind: 'none' };
  const existing = sites.find((site) => sameName(site.name, name));
  if (existing) return { kind: 'existing', id: existing.id };
  if (own && sameName(own.name, name)) return { kind: 'existing', id: own.id };
  return { kind: 'new', name, color: SITE_COLORS[sites.length % SITE_COLORS.length] as SiteColor };
}

export interface FieldChange {
  field: string;
  before: string;
  after: string;
}

const HISTORY_FIELDS: { key: keyof TrackedFields; label: string }[] = [
  { key: 'entry_date', label: phrase('Date') },
  { key: 'category_id', label: phrase('Category') },
  { key: 'site_id', label: phrase('Site') },
  { key: 'hours', label: phrase('Hours') },
  { key: 'start_time', label: phrase('Start') },
  { key: 'end_time', label: phrase('End') },
  { key: 'title', label: phrase('Title') },
  { key: 'provider', label: phrase('Provider') },
  { key: 'note', label: phrase('Note') },
];

/**
 * The fields one edit changed, each as readable values: category and site by name, the date
 * as a date, hours as a number, times on the 12-hour clock; "" stands for an empty value.
 */
export function historyChanges(
  item: HistoryItem,
  names: { categories: Map<number, string>; sites: Map<number, string> },
  formatDate: (day: string) => string,
): FieldChange[] {
  if (!item.before || !item.after) return [];
  const shown = (key: keyof TrackedFields, value: unknown): string => {
    if (value === null || value === undefined || value === '') return '';
    if (key === 'category_id') return names.categories.get(Number(value)) ?? translate('(deleted)');
    if (key === 'site_id') return names.sites.get(Number(value)) ?? translate('(deleted)');
    if (key === 'entry_date') return formatDate(String(value));
    if (key === 'hours') return formatHours(Number(value));
    if (key === 'start_time' || key === 'end_time') return formatClock(String(value));
    return String(value);
  };
  const before = item.before;
  const after = item.after;
  return HISTORY_FIELDS.filter(({ key }) => (before[key] ?? null) !== (after[key] ?? null) && key in after).map(({ key, label }) => ({
    field: label,
    before: shown(key, before[key]),
    after: shown(key, after[key]),
  }));
}

/** Entries of the training bucket's categories, newest first, and their total hours. */
export function trainingsOf(entries: HoursEntry[], categories: HoursCategory[]) {
  const training = new Set(categories.filter((category) => category.bucket === 'training').map((category) => category.id));
  const rows = entries
    .filter((entry) => training.has(entry.category_id))
    .sort((a, b) => b.entry_date.localeCompare(a.entry_date) || b.id - a.id);
  return { rows, total: Math.round(rows.reduce((sum, entry) => sum + entry.hours, 0) * 100) / 100 };
}
