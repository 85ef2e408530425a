import { DateTime } from 'luxon';

/**
 * Calendar arithmetic for the schedule. Instants travel as UTC; every boundary (today, a week,
 * a month) is a day of the clinician's own zone, so 23:30 local stays on its day in every view.
 * `zone` is an IANA name; 'local' means the browser's.
 */
export type Zone = string;

export interface ScheduleItem {
  id?: number | string;
  scheduled_start?: string | null;
  duration_minutes?: number | null;
  status?: string | null;
  display_name?: string | null;
  appointment_type?: string | null;
  /** Null for a calendar block (lunch, an errand): time held with no client. */
  patient_id?: number | null;
  calendar_title?: string | null;
  google_event_id?: string | null;
  external?: boolean;
  meet_url?: string | null;
  source_label?: string | null;
}

export const DEFAULT_DURATION = 50;

export function durationOf(item: ScheduleItem): number {
  const minutes = item.duration_minutes;
  return typeof minutes === 'number' && Number.isFinite(minutes) && minutes > 0 ? minutes : DEFAULT_DURATION;
}

/**
 * Parsed starts, shared: a busy week asks for the same start many times per drawing (grouping,
 * sorting, placing, labelling) and parsing dominates. Times are immutable, so sharing is safe;
 * the cache is dropped whole when it grows past what a few months of schedule hold.
 */
const parsed = new Map<string, DateTime | null>();
const PARSED_LIMIT = 20_000;
let localZone = '';
let localZoneAt = -Infinity;

/** The browser's zone, looked up at most once a second (the lookup costs more than the parse saved). */
function localZoneName(): string {
  const now = Date.now();
  if (now - localZoneAt > 1000) {
    localZone = Intl.DateTimeFormat().resolvedOptions().timeZone ?? '';
    localZoneAt = now;
  }
  return localZone;
}

/** The start in the given zone; null when missing or unreadable (such an item is not shown). */
export function startOf(item: ScheduleItem, zone: Zone = 'local'): DateTime | null {
  if (typeof item.scheduled_start !== 'string' || item.scheduled_start.trim() === '') return null;
  // The browser's zone can change while the page is open; the key follows it.
  const key = `${zone === 'local' ? `local:${localZoneName()}` : zone}|${item.scheduled_start}`;
  const known = parsed.get(key);
  if (known !== undefined) return known;
  const start = DateTime.fromISO(item.scheduled_start.trim(), { zone: 'utc' }).setZone(zone);
  if (parsed.size >= PARSED_LIMIT) parsed.clear();
  parsed.set(key, start.isValid ? start : null);
  return start.isValid ? start : null;
}

export function endOf(item: ScheduleItem, zone: Zone = 'local'): DateTime | null {
  return startOf(item, zone)?.plus({ minutes: durationOf(item) }) ?? null;
}

/** "YYYY-MM-DD" of the local day an item (or instant) falls on. */
export function dayKey(value: DateTime): string {
  return value.toISODate() ?? '';
}

export function itemDayKey(item: ScheduleItem, zone: Zone = 'local'): string | null {
  const start = startOf(item, zone);
  return start ? dayKey(start) : null;
}

const HIDDEN = new Set(['cancelled', 'rescheduled']);

export function isHiddenStatus(status: unknown): boolean {
  return typeof status === 'string' && HIDDEN.has(status.toLowerCase());
}

/**
 * What the schedule shows: appointments that are not cancelled or rescheduled, then the outside
 * events that do not mirror one of them (the appointment already stands for it).
 */
export function mergeSchedule<T extends ScheduleItem>(appointments: T[], events: T[]): T[] {
  const kept = appointments.filter((item) => !isHiddenStatus(item.status));
  const mirrored = new Set(kept.map((item) => item.google_event_id).filter((id): id is string => !!id));
  return [...kept, ...events.filter((event) => !event.google_event_id || !mirrored.has(event.google_event_id))];
}

/** The Sunday that starts the local week holding `day`. */
export function weekStartOf(day: DateTime): DateTime {
  const start = day.startOf('day');
  return start.minus({ days: start.weekday % 7 });
}

export function weekDays(day: DateTime): DateTime[] {
  const first = weekStartOf(day);
  return Array.from({ length: 7 }, (_, index) => first.plus({ days: index }));
}

/** Month grid cells: leading blanks up to the first weekday, the days, blanks to a multiple of 7. */
export function monthCells(day: DateTime): (DateTime | null)[] {
  const first = day.startOf('month');
  const lead = first.weekday % 7;
  const cells: (DateTime | null)[] = Array.from({ length: lead }, () => null);
  for (let index = 0; index < (first.daysInMonth ?? 30); index += 1) cells.push(first.plus({ days: index }));
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}

/** Items grouped by their local day, each day in start order, de-duplicated by id. */
export function itemsByDay<T extends ScheduleItem>(items: T[], zone: Zone = 'local'): Map<string, T[]> {
  const byDay = new Map<string, T[]>();
  const seen = new Set<string>();
  for (const item of items) {
    if (isHiddenStatus(item.status)) continue;
    const key = itemDayKey(item, zone);
    if (!key) continue;
    if (item.id !== undefined && item.id !== null) {
      const idKey = `${item.external ? 'e' : 'a'}:${String(item.id)}`;
      if (seen.has(idKey)) continue;
      seen.add(idKey);
    }
    const list = byDay.get(key) ?? [];
    list.push(item);
    byDay.set(key, list);
  }
  for (const list of byDay.values()) list.sort((a, b) => (startOf(a)?.toMillis() ?? 0) - (startOf(b)?.toMillis() ?? 0));
  return byDay;
}

/** Week heading: "March 2-8, 2026", or across months "March 30 - April 5, 2026". */
export function weekHeading(day: DateTime, locale = 'en-US'): string {
  const first = weekStartOf(day).setLocale(locale);
  const last = first.plus({ days: 6 });
  if (first.month === last.month) return `${first.toFormat('LLLL')} ${first.day}-${last.day}, ${last.year}`;
  return `${first.toFormat('LLLL')} ${first.day} - ${last.toFormat('LLLL')} ${last.day}, ${last.year}`;
}

export const HOUR_PX = 60;

/** Where a block sits in its day column: minutes from midnight, at least 24 px tall. */
export function blockGeometry(item: ScheduleItem, zone: Zone = 'local') {
  const start = startOf(item, zone);
  const top = start ? start.hour * HOUR_PX + start.minute : 0;
  const height = Math.max(24, durationOf(item));
  return { top, height, timeInline: height < 40, showDetailLine: height >= 54 };
}

/** The start picked by a click at `y` pixels in a day column: the hour, then the nearest quarter. */
export function timeAtOffset(y: number): { hour: number; minute: number } {
  const hour = Math.min(23, Math.max(0, Math.floor(y / HOUR_PX)));
  const rest = Math.max(0, y - hour * HOUR_PX);
  const quarter = Math.round(rest / 15) * 15;
  return { hour, minute: quarter >= 60 ? 59 : quarter };
}

/**
 * The length after dragging a block's lower edge by `dy` pixels (a minute each): the new end snaps
 * to the nearest quarter hour of the clock, stays at least a quarter hour after the start (rounded
 * up to the next quarter) and never passes midnight, where the day's column ends.
 */
export function resizedDuration(start: DateTime, duration: number, dy: number): number {
  const from = start.hour * 60 + start.minute;
  return clampedEnd(from, Math.round((from + duration + dy) / 15) * 15) - from;
}

/** The keyboard's resize: the end moves to the next quarter hour later (1) or earlier (-1). */
export function steppedDuration(start: DateTime, duration: number, direction: 1 | -1): number {
  const from = start.hour * 60 + start.minute;
  const end = from + duration;
  const next = direction > 0 ? Math.floor(end / 15) * 15 + 15 : Math.ceil(end / 15) * 15 - 15;
  return clampedEnd(from, next) - from;
}

function clampedEnd(from: number, end: number): number {
  const earliest = Math.ceil((from + 15) / 15) * 15;
  return Math.max(earliest, Math.min(24 * 60, end));
}

/** Half-open intervals: one ending as the next starts is touching, not overlapping. */
export function overlaps(a: ScheduleItem, b: ScheduleItem): boolean {
  const aStart = startOf(a, 'utc');
  const bStart = startOf(b, 'utc');
  if (!aStart || !bStart) return false;
  const aEnd = aStart.plus({ minutes: durationOf(a) });
  const bEnd = bStart.plus({ minutes: durationOf(b) });
  return aStart < bEnd && bStart < aEnd;
}

/** Ids of appointments that overlap another one (outside events are not the clinician's to fix). */
export function overlappingIds(items: ScheduleItem[]): Set<number | string> {
  const live = items
    .filter((item) => !item.external && !isHiddenStatus(item.status) && item.id !== undefined && startOf(item, 'utc'))
    .sort((a, b) => startOf(a, 'utc')!.toMillis() - startOf(b, 'utc')!.toMillis());
  const ids = new Set<number | string>();
  live.forEach((a, i) => {
    for (const b of live.slice(i + 1)) {
      if (startOf(b, 'utc')! >= endOf(a, 'utc')!) break;
      if (overlaps(a, b)) {
        ids.add(a.id!);
        ids.add(b.id!);
      }
    }
  });
  return ids;
}

/** Check-in, no-show and reminders are offered only while an appointment is still scheduled. */
export function canRecordAttendance(item: ScheduleItem): boolean {
  // A calendar block (lunch, the dentist) has nobody to check in.
  return !item.external && item.patient_id !== null && (item.status ?? '').toLowerCase() === 'scheduled';
}

/** The gap row between two items of a day, when the free time is 45 minutes or more. */
export function gapLabel(minutes: number): { amount: number; unit: 'min' | 'hour' | 'hours' } | null {
  if (minutes < 45) return null;
  if (minutes >= 90) {
    const hours = Math.round(minutes / 60);
    // The word follows the number shown: 90 to 119 minutes round to 2, which reads "2 hours".
    return { amount: hours, unit: hours >= 2 ? 'hours' : 'hour' };
  }
  return { amount: minutes, unit: 'min' };
}

/** Consecutive pairs with 0 to 15 minutes between them. */
export function quickTurnarounds(items: ScheduleItem[]): number {
  const sorted = items.filter((item) => startOf(item, 'utc')).sort((a, b) => startOf(a, 'utc')!.toMillis() - startOf(b, 'utc')!.toMillis());
  let count = 0;
  sorted.slice(1).forEach((item, index) => {
    const gap = startOf(item, 'utc')!.diff(endOf(sorted[index]!, 'utc')!, 'minutes').minutes;
    if (gap >= 0 && gap <= 15) count += 1;
  });
  return count;
}

/** The local date and time an editor shows, turned into the UTC instant the service stores. */
export function localToInstant(date: string, time: string, zone: Zone = 'local'): string | null {
  const value = DateTime.fromISO(`${date}T${time}`, { zone });
  return value.isValid ? (value.toUTC().toISO({ suppressMilliseconds: true }) ?? null) : null;
}

export function isHourMinute(value: unknown): value is string {
  return typeof value === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(value);
}

export interface WorkingHours {
  start: string;
  end: string;
  days: number[];
}

/** Whether a local hour slot lies inside working hours (for shading); no setting means all are. */
export function isWorkingSlot(day: DateTime, hour: number, hours: WorkingHours | null | undefined): boolean {
  if (!hours || !isHourMinute(hours.start) || !isHourMinute(hours.end)) return true;
  if (!hours.days.includes(day.weekday % 7)) return false;
  const slot = hour * 60;
  const minutes = (hhmm: string) => Number(hhmm.slice(0, 2)) * 60 + Number(hhmm.slice(3, 5));
  return slot + 60 > minutes(hours.start) && slot < minutes(hours.end);
}

/** The zone as people name it, short for the grid's corner and long for its hover text; null when unknown. */
export function zoneLabel(zone: string | undefined, locale = 'en-US'): { short: string; long: string } | null {
  if (!zone || !zone.includes('/')) return null;
  // The name people use for the zone ("PT", "Pacific Time"), never its database key ("Los_Angeles").
  const named = (style: 'shortGeneric' | 'longGeneric') => {
    try {
      return new Intl.DateTimeFormat(locale, { timeZone: zone, timeZoneName: style })
        .formatToParts(new Date())
        .find((part) => part.type === 'timeZoneName')?.value;
    } catch {
      return undefined;
    }
  };
  const city = zone.slice(zone.lastIndexOf('/') + 1).replace(/_/g, ' ');
  return { short: named('shortGeneric') ?? city, long: named('longGeneric') ?? city };
}
