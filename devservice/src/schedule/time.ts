import { DateTime } from 'luxon';

/**
 * Time rules of the schedule. Instants are stored as UTC ISO text; anything that repeats or is
 * bounded by a day (weekly series, working hours, quiet hours) is worked out in the clinician's
 * own zone, so 09:00 stays 09:00 on both sides of a clock change.
 */

/** A zone the host's time library knows, else the fallback. */
export function validZone(zone: unknown, fallback = 'UTC'): string {
  if (typeof zone === 'string' && zone.length <= 64 && DateTime.local().setZone(zone).isValid) return zone;
  return fallback;
}

export function toInstant(value: DateTime): string {
  return value.toUTC().toISO({ suppressMilliseconds: true }) ?? '';
}

/** An ISO instant as text (a zone or Z required), else null. */
export function parseInstant(value: unknown): DateTime | null {
  if (typeof value !== 'string' || !/(Z|[+-]\d{2}:?\d{2})$/i.test(value.trim())) return null;
  const parsed = DateTime.fromISO(value.trim(), { setZone: true });
  return parsed.isValid ? parsed.toUTC() : null;
}

export const SERIES_MONTHS = 6;
export const MAX_OCCURRENCES = 60;

/**
 * The starts of a weekly series: the same local weekday and wall-clock time each week, until the
 * local end date (inclusive) or, open-ended, six months after the first.
 */
export function weeklyStarts(first: string, zone: string, until: string | null = null): string[] {
  const start = DateTime.fromISO(first, { zone: 'utc' }).setZone(zone);
  if (!start.isValid) return [];
  const last = until ? DateTime.fromISO(until, { zone }).endOf('day') : start.plus({ months: SERIES_MONTHS });
  const starts: string[] = [];
  for (let week = 0; week < MAX_OCCURRENCES; week += 1) {
    const next = start.plus({ weeks: week });
    if (next > last) break;
    starts.push(toInstant(next));
  }
  return starts;
}

/**
 * Moves a later occurrence the way the edited one moved: by the same number of local days, to the
 * edited one's new local time of day.
 */
export function shiftOccurrence(occurrence: string, from: string, to: string, zone: string): string {
  const before = DateTime.fromISO(from, { zone: 'utc' }).setZone(zone);
  const after = DateTime.fromISO(to, { zone: 'utc' }).setZone(zone);
  const days = Math.round(after.startOf('day').diff(before.startOf('day'), 'days').days);
  const moved = DateTime.fromISO(occurrence, { zone: 'utc' })
    .setZone(zone)
    .plus({ days })
    .set({ hour: after.hour, minute: after.minute, second: 0, millisecond: 0 });
  return toInstant(moved);
}

export interface Span {
  id: number;
  scheduled_start: string;
  duration_minutes: number;
}

/** Half-open: one ending as the next starts is touching, not overlapping. */
export function spansOverlap(
  a: Pick<Span, 'scheduled_start' | 'duration_minutes'>,
  b: Pick<Span, 'scheduled_start' | 'duration_minutes'>,
): boolean {
  const aStart = Date.parse(a.scheduled_start);
  const bStart = Date.parse(b.scheduled_start);
  return aStart < bStart + b.duration_minutes * 60_000 && bStart < aStart + a.duration_minutes * 60_000;
}

/** Groups of appointments that share time: each group is a connected run of overlaps. */
export function overlapGroups<T extends Span>(items: readonly T[]): T[][] {
  const sorted = [...items].sort((a, b) => Date.parse(a.scheduled_start) - Date.parse(b.scheduled_start));
  const groups: T[][] = [];
  let current: T[] = [];
  let currentEnd = -Infinity;
  for (const item of sorted) {
    const start = Date.parse(item.scheduled_start);
    const end = start + item.duration_minutes * 60_000;
    if (current.length > 0 && start < currentEnd) {
      current.push(item);
      currentEnd = Math.max(currentEnd, end);
    } else {
      if (current.length > 1) groups.push(current);
      current = [item];
      currentEnd = end;
    }
  }
  if (current.length > 1) groups.push(current);
  return groups;
}

export interface WorkingHours {
  start: string;
  end: string;
  days: number[];
}

const HHMM = /^([01]\d|2[0-3]):([0-5]\d)$/;

export function isHourMinute(value: unknown): value is string {
  return typeof value === 'string' && HHMM.test(value);
}

const minutesOf = (hhmm: string) => Number(hhmm.slice(0, 2)) * 60 + Number(hhmm.slice(3, 5));

/** Whether an appointment lies inside working hours, read in the clinician's zone. */
export function withinWorkingHours(start: string, duration: number, hours: WorkingHours, zone: string): boolean {
  const local = DateTime.fromISO(start, { zone: 'utc' }).setZone(zone);
  if (!hours.days.includes(local.weekday % 7)) return false;
  const from = local.hour * 60 + local.minute;
  return from >= minutesOf(hours.start) && from + duration <= minutesOf(hours.end);
}

/**
 * When each reminder goes out: the offset before the start, moved to the end of quiet hours when
 * it would fall inside them (quiet hours may run past midnight). Reminders already due are dropped.
 */
export function reminderTimes(
  start: string,
  offsets: readonly number[],
  quiet: { start: string; end: string },
  zone: string,
  now: DateTime = DateTime.utc(),
): string[] {
  const at = DateTime.fromISO(start, { zone: 'utc' }).setZone(zone);
  const quietStart = minutesOf(quiet.start);
  const quietEnd = minutesOf(quiet.end);
  const times = new Set<string>();
  for (const offset of offsets) {
    let send = at.minus({ minutes: offset });
    const minute = send.hour * 60 + send.minute;
    const inQuiet =
      quietStart === quietEnd
        ? false
        : quietStart < quietEnd
          ? minute >= quietStart && minute < quietEnd
          : minute >= quietStart || minute < quietEnd;
    if (inQuiet) {
      let end = send.set({ hour: Math.floor(quietEnd / 60), minute: quietEnd % 60, second: 0, millisecond: 0 });
      if (end <= send) end = end.plus({ days: 1 });
      send = end;
    }
    if (send >= at || send <= now) continue;
    times.add(toInstant(send));
  }
  return [...times].sort();
}

export interface Authorization {
  state: string;
  status: string;
  expires_at: string | null;
}

/**
 * The out-of-state rule: a session happens where the client is. With no states recorded nothing
 * is restricted; a client whose state is unknown cannot be checked and is not held up; otherwise
 * the client's state needs an active authorization that has not expired on the day of the session.
 */
export function outOfState(
  authorizations: readonly Authorization[],
  clientState: string | null,
  sessionDay: string,
): boolean {
  if (authorizations.length === 0 || !clientState) return false;
  return !authorizations.some(
    (a) => a.state === clientState && a.status === 'active' && (a.expires_at === null || a.expires_at >= sessionDay),
  );
}

/** The two-letter state of a US address ("…, Portland, OR 97205"), else null. */
export function stateOfAddress(address: unknown): string | null {
  if (typeof address !== 'string') return null;
  const match = /\b([A-Z]{2})\s+\d{5}(?:-\d{4})?\s*$/.exec(address.trim()) ?? /,\s*([A-Z]{2})\s*$/.exec(address.trim());
  return match?.[1] ?? null;
}

/** The local calendar day of an instant, in a zone. */
export function localDay(instant: string, zone: string): string {
  return DateTime.fromISO(instant, { zone: 'utc' }).setZone(zone).toISODate() ?? '';
}
