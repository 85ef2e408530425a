import { DateTime } from 'luxon';
import { phrase } from '../../core/i18n';
import { isWebAddress } from '../../core/lib/links';
import { isHourMinute, startOf, type ScheduleItem } from './calendar.logic';

/** Appointment types in the editor's order, with their labels and accents. */
export const APPOINTMENT_TYPES: { value: string; label: string; accent: string }[] = [
  { value: 'individual', label: phrase('Individual'), accent: '#4f46e5' },
  { value: 'couple', label: phrase('Couple'), accent: '#e11d48' },
  { value: 'family', label: phrase('Family'), accent: '#d97706' },
  { value: 'group', label: phrase('Group'), accent: '#7c3aed' },
  { value: 'phone', label: phrase('Phone'), accent: '#0284c7' },
  { value: 'intake', label: phrase('Intake'), accent: '#059669' },
  { value: 'crisis', label: phrase('Crisis'), accent: '#dc2626' },
];
/** Status words for a card, for the states other than plain "scheduled". */
export const STATUS_LABELS: Record<string, string> = {
  requested: phrase('Requested'),
  in_progress: phrase('In progress'),
  completed: phrase('Completed'),
  no_show: phrase('No-show'),
};

export const EXTERNAL_ACCENT = '#2563eb';
export const OTHER_ACCENT = '#6b7280';

export function typeOf(item: ScheduleItem): { label: string; accent: string } {
  if (item.external) return { label: item.source_label || phrase('Google Calendar'), accent: EXTERNAL_ACCENT };
  const known = APPOINTMENT_TYPES.find((type) => type.value === item.appointment_type);
  if (item.appointment_type === 'calendar_block') return { label: phrase('Calendar block'), accent: OTHER_ACCENT };
  return known ?? { label: phrase('Session'), accent: OTHER_ACCENT };
}

/** The type a new appointment takes from the client's presenting concerns and diagnoses. */
export function typeForClient(concerns: string): string {
  const text = concerns.toLowerCase();
  if (text.includes('couple') || text.includes('marital')) return 'couple';
  if (text.includes('family')) return 'family';
  if (text.includes('group')) return 'group';
  return 'individual';
}

/**
 * The video link to open: the appointment's own, else the clinician's standing one. Only an
 * https address is opened; anything else is shown as text with a warning.
 */
export function videoLink(item: { meet_url?: string | null }, standing: string | null | undefined): { url: string; safe: boolean } | null {
  const url = (item.meet_url || standing || '').trim();
  if (!url) return null;
  return { url, safe: isWebAddress(url) && url.toLowerCase().startsWith('https:') };
}

export function greetingFor(now: DateTime): string {
  if (now.hour < 12) return phrase('Good morning');
  if (now.hour < 17) return phrase('Good afternoon');
  return phrase('Good evening');
}

export interface UpNext<T> {
  item: T;
  minutes: number;
}

/** The earliest non-cancelled item starting at or after now. */
export function upNext<T extends ScheduleItem>(items: T[], now: DateTime): UpNext<T> | null {
  let best: UpNext<T> | null = null;
  for (const item of items) {
    if ((item.status ?? '').toLowerCase() === 'cancelled') continue;
    const start = startOf(item);
    if (!start || start < now.startOf('minute')) continue;
    const minutes = start.diff(now, 'minutes').minutes;
    if (!best || minutes < best.minutes) best = { item, minutes };
  }
  return best;
}

/** The window a waitlist entry prefers, as words. */
export function windowText(
  window: { days?: number[]; after?: string; before?: string } | null,
  dayName: (weekday: number) => string,
  words: { any: string; after: string; before: string },
): string {
  if (!window) return words.any;
  const parts: string[] = [];
  if (window.days && window.days.length > 0) parts.push(window.days.map(dayName).join(', '));
  if (window.after) parts.push(`${words.after} ${window.after}`);
  if (window.before) parts.push(`${words.before} ${window.before}`);
  return parts.length > 0 ? parts.join(' · ') : words.any;
}

/** The reminder offsets after a toggle: de-duplicated, longest first, at most `max`. */
export function toggleOffset(current: number[], offset: number, max: number): number[] {
  const next = current.includes(offset) ? current.filter((o) => o !== offset) : [...current, offset];
  return [...new Set(next)].sort((a, b) => b - a).slice(0, max);
}

/**
 * Where a booking from a waitlist entry starts: the first day from tomorrow (two weeks at most)
 * that the entry prefers, at its "after" time or the usual start. A window naming no day takes
 * tomorrow; one whose days never come up falls back to tomorrow rather than booking nothing.
 */
export function firstPreferredSlot(
  window: { days?: number[]; after?: string; before?: string } | null,
  today: DateTime,
  defaultTime: string,
): { date: string; time: string } {
  const tomorrow = today.startOf('day').plus({ days: 1 });
  const days = window?.days?.length ? window.days : null;
  let day = tomorrow;
  if (days) {
    const found = Array.from({ length: 14 }, (_, i) => tomorrow.plus({ days: i })).find((d) => days.includes(d.weekday % 7));
    day = found ?? tomorrow;
  }
  const time = isHourMinute(window?.after) ? window.after : defaultTime;
  return { date: day.toISODate()!, time };
}
