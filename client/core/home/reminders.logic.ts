import { DateTime } from 'luxon';

/** The shell's bookkeeping keys: what was scheduled today, so a reload never schedules twice. */
export const APPT_DAY_KEY = 'nuvo.notif.appt_day';
export const BRIEF_DAY_KEY = 'nuvo.notif.brief_day';
export const WRAP_DAY_KEY = 'nuvo.notif.wrap_day';
export const SEEN_ALERTS_KEY = 'nuvo.notif.seen_alerts';

export const BRIEF_ID = 1001;
export const WRAP_ID = 1002;
const SESSION_BASE = 2_000_000;
const ALERT_BASE = 3_000_000;
export const SEEN_ALERTS_KEPT = 300;
export const NEW_ALERTS_SHOWN = 3;

export interface Reminder {
  id: number;
  title: string;
  body: string;
  at: Date;
  route: string;
}

export interface ReminderBook {
  apptDay: { day: string; ids: number[] } | null;
  briefDay: string | null;
  wrapDay: string | null;
}

export interface ReminderAppointment {
  id: number;
  status?: string | null;
  scheduled_start?: string | null;
  start_time?: string | null;
  date?: string | null;
  scheduledStart?: string | null;
}

function startOf(a: ReminderAppointment, zone: string): DateTime | null {
  const raw = a.scheduled_start || a.start_time || a.date || a.scheduledStart;
  if (typeof raw !== 'string' || !raw) return null;
  const parsed = DateTime.fromISO(raw, { zone: 'utc' });
  return parsed.isValid ? parsed.setZone(zone) : null;
}

export interface ReminderTexts {
  sessionTitle: string;
  /** The session line; it carries the time only (a lock screen is no place for a client's name). */
  sessionBody: (time: string) => string;
  briefTitle: string;
  briefBody: (count: number, firstTime: string) => string;
  wrapTitle: string;
  wrapBody: (pending: number) => string;
  time: (at: DateTime) => string;
}

/**
 * What to schedule now: ten-minute session reminders, the 08:00 brief and the 18:00 wrap-up,
 * each at most once a day, and the bookkeeping that records it. `now` is in the clinician's zone.
 */
export function planReminders(
  now: DateTime,
  appointments: readonly ReminderAppointment[],
  pending: number,
  book: ReminderBook,
  texts: ReminderTexts,
): { reminders: Reminder[]; book: ReminderBook } {
  const zone = now.zoneName ?? 'UTC';
  const day = now.toISODate() ?? '';
  const todays = appointments
    .map((a) => ({ a, start: startOf(a, zone) }))
    .filter(
      (x): x is { a: ReminderAppointment; start: DateTime } =>
        x.start !== null && x.start.toISODate() === day && x.a.status !== 'cancelled',
    )
    .sort((x, y) => x.start.toMillis() - y.start.toMillis());
  const reminders: Reminder[] = [];
  const ids = book.apptDay?.day === day ? [...book.apptDay.ids] : [];
  for (const { a, start } of todays) {
    if (ids.includes(a.id)) continue;
    const at = start.minus({ minutes: 10 });
    if (at.toMillis() - now.toMillis() <= 5_000) continue;
    reminders.push({
      id: SESSION_BASE + (a.id % 1_000_000),
      title: texts.sessionTitle,
      body: texts.sessionBody(texts.time(start)),
      at: at.toJSDate(),
      route: '/m/schedule',
    });
    ids.push(a.id);
  }
  const next: ReminderBook = { apptDay: { day, ids }, briefDay: book.briefDay, wrapDay: book.wrapDay };
  const first = todays[0];
  if (book.briefDay !== day && now.hour < 8 && first) {
    reminders.push({
      id: BRIEF_ID,
      title: texts.briefTitle,
      body: texts.briefBody(todays.length, texts.time(first.start)),
      at: now.set({ hour: 8, minute: 0, second: 0, millisecond: 0 }).toJSDate(),
      route: '/m/today',
    });
    next.briefDay = day;
  }
  if (book.wrapDay !== day && now.hour < 18 && pending > 0) {
    reminders.push({
      id: WRAP_ID,
      title: texts.wrapTitle,
      body: texts.wrapBody(pending),
      at: now.set({ hour: 18, minute: 0, second: 0, millisecond: 0 }).toJSDate(),
      route: '/m/day-wrap',
    });
    next.wrapDay = day;
  }
  return { reminders, book: next };
}

export interface AlertForReminder {
  id: number;
  route: string;
}

/**
 * Alerts to announce after a reload: none on the first run (they are only recorded), else up to
 * three not seen before. The seen list keeps the newest 300 ids.
 */
export function newAlertReminders(
  seen: readonly number[],
  alerts: readonly AlertForReminder[],
  now: Date,
  texts: { title: string; body: string },
): { reminders: Reminder[]; seen: number[] } {
  const known = new Set(seen);
  const fresh = alerts.filter((a) => !known.has(a.id));
  const merged = [...seen.filter((id) => !alerts.some((a) => a.id === id)), ...alerts.map((a) => a.id)].slice(-SEEN_ALERTS_KEPT);
  if (seen.length === 0) return { reminders: [], seen: merged };
  return {
    reminders: fresh.slice(0, NEW_ALERTS_SHOWN).map((a) => ({
      id: ALERT_BASE + (a.id % 1_000_000),
      title: texts.title,
      body: texts.body,
      at: new Date(now.getTime() + 1000),
      route: a.route,
    })),
    seen: merged,
  };
}

/** A stored book entry, read leniently: anything unreadable is the default. */
export function readApptDay(raw: string | null): ReminderBook['apptDay'] {
  try {
    const value = raw ? (JSON.parse(raw) as unknown) : null;
    if (value && typeof value === 'object' && 'day' in value && 'ids' in value) {
      const { day, ids } = value as { day: unknown; ids: unknown };
      if (typeof day === 'string' && Array.isArray(ids)) return { day, ids: ids.filter((id): id is number => typeof id === 'number') };
    }
  } catch {
    // default below
  }
  return null;
}

export function readJsonString(raw: string | null): string | null {
  try {
    const value = raw ? (JSON.parse(raw) as unknown) : null;
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

export function readIdList(raw: string | null): number[] {
  try {
    const value = raw ? (JSON.parse(raw) as unknown) : null;
    return Array.isArray(value) ? value.filter((id): id is number => typeof id === 'number') : [];
  } catch {
    return [];
  }
}
