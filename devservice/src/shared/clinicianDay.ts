import { DateTime } from 'luxon';
import type { Db } from '../db.js';

/**
 * The clinician's day: the one place that decides what "today", "this week", "overdue" and
 * "due" mean. A calendar day is always the clinician's own, worked out in their time zone, never a
 * slice of a UTC timestamp and never the server's local date: at 23:30 in Los Angeles UTC is
 * already tomorrow, and at 00:30 in Auckland it is still yesterday.
 *
 * Calendar days are "YYYY-MM-DD" text; instants are ISO text with a zone (as stored).
 */

/** Used when neither the clinician nor their practice has chosen a zone: the demo practice's. */
export const DEFAULT_ZONE = 'America/Los_Angeles';

/** The current instant. Reads Date.now(), so tests move it with vitest's fake timers. */
export function now(): DateTime {
  return DateTime.now();
}

/** A zone the time library knows, else the fallback. */
export function validZone(zone: unknown, fallback: string = DEFAULT_ZONE): string {
  if (typeof zone === 'string' && zone.length > 0 && zone.length <= 64 && DateTime.local().setZone(zone).isValid)
    return zone;
  return fallback;
}

function practiceZone(db: Db, therapistId: number): string | null {
  const row = db
    .prepare(
      `SELECT p.settings_json AS settings,
              (SELECT t.preferred_timezone FROM practice_members o JOIN therapists t ON t.id = o.therapist_id
                WHERE o.practice_id = p.id AND o.role = 'owner' AND o.status = 'active' LIMIT 1) AS owner_zone
         FROM practice_members m JOIN practices p ON p.id = m.practice_id
        WHERE m.therapist_id = ? AND m.status = 'active' LIMIT 1`,
    )
    .get(therapistId) as { settings: string; owner_zone: string | null } | undefined;
  if (!row) return null;
  let chosen: unknown = null;
  try {
    chosen = (JSON.parse(row.settings) as Record<string, unknown>).time_zone;
  } catch {
    // A damaged settings record names no zone; the owner's is the practice's next best.
  }
  const zone = validZone(chosen, '') || validZone(row.owner_zone, '');
  return zone || null;
}

/**
 * The clinician's time zone: the one in their own settings, else their practice's (its settings,
 * else its owner's), else DEFAULT_ZONE.
 */
export function clinicianZone(db: Db, therapistId: number): string {
  const own = db.prepare('SELECT preferred_timezone FROM therapists WHERE id = ?').pluck().get(therapistId);
  const zone = validZone(own, '');
  if (zone) return zone;
  return practiceZone(db, therapistId) ?? DEFAULT_ZONE;
}

function asDateTime(at: DateTime | Date | string): DateTime {
  if (DateTime.isDateTime(at)) return at;
  if (at instanceof Date) return DateTime.fromJSDate(at);
  return DateTime.fromISO(at, { setZone: true });
}

/** The calendar day an instant falls on in a zone; '' for an unreadable instant. */
export function dayOf(instant: DateTime | Date | string, zone: string): string {
  const at = asDateTime(instant);
  return at.isValid ? (at.setZone(validZone(zone)).toISODate() ?? '') : '';
}

/** Today in a zone. */
export function todayIn(zone: string, at: DateTime | Date = now()): string {
  return dayOf(at, zone);
}

/** Today as the clinician's own calendar shows it. */
export function clinicianToday(db: Db, therapistId: number, at: DateTime | Date = now()): string {
  return todayIn(clinicianZone(db, therapistId), at);
}

/**
 * The calendar day a written date names, as written: "2024-03-05" is that day, and so is
 * "2024-03-05T23:30:00-08:00" (the writer's own day, not UTC's). Null for anything else.
 */
export function writtenDay(text: string): string | null {
  const value = text.trim();
  if (isCalendarDay(value)) return value;
  const at = DateTime.fromISO(value, { setZone: true });
  return at.isValid ? at.toISODate() : null;
}

/** The start of a calendar day in a zone, as a zoned time (for further day arithmetic). */
export function startOfDay(day: string, zone: string): DateTime {
  return DateTime.fromISO(day, { zone: validZone(zone) }).startOf('day');
}

/** A calendar day's bounds as UTC instants: start inclusive, end exclusive (the next midnight). */
export function dayBounds(day: string, zone: string): { start: string; end: string } {
  const start = startOfDay(day, zone);
  return { start: start.toUTC().toISO() ?? '', end: start.plus({ days: 1 }).toUTC().toISO() ?? '' };
}

/** True for a real "YYYY-MM-DD" calendar date. */
export function isCalendarDay(value: unknown): value is string {
  return typeof value === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(value) && DateTime.fromISO(value).isValid;
}

/** A calendar day moved by whole days (negative: back). */
export function addDays(day: string, days: number): string {
  return DateTime.fromISO(day, { zone: 'utc' }).plus({ days }).toISODate() ?? '';
}

/** A calendar day moved by whole years (29 February lands on 28 February). */
export function addYears(day: string, years: number): string {
  return DateTime.fromISO(day, { zone: 'utc' }).plus({ years }).toISODate() ?? '';
}

/** Monday of the week holding a calendar day. */
export function weekStart(day: string): string {
  return DateTime.fromISO(day, { zone: 'utc' }).startOf('week').toISODate() ?? '';
}

/** The first day of the month holding a calendar day. */
export function monthStart(day: string): string {
  return DateTime.fromISO(day, { zone: 'utc' }).startOf('month').toISODate() ?? '';
}

/** The last day of the month holding a calendar day. */
export function monthEnd(day: string): string {
  return DateTime.fromISO(day, { zone: 'utc' }).endOf('month').toISODate() ?? '';
}

/** Whole calendar days from one day to another (negative when `to` is earlier). */
export function daysBetween(from: string, to: string): number {
  const a = DateTime.fromISO(from, { zone: 'utc' });
  const b = DateTime.fromISO(to, { zone: 'utc' });
  return Math.round(b.diff(a, 'days').days);
}

/** Past due: the due day is before today. A thing due today is not late yet. */
export function isPastDue(dueDay: string, today: string): boolean {
  return dueDay < today;
}

/** Due: the due day is today or earlier. */
export function isDue(dueDay: string, today: string): boolean {
  return dueDay <= today;
}

/** Overdue by the interval: more than `intervalDays` whole days since the last day it was done. */
export function isOverdue(lastDay: string, intervalDays: number, today: string): boolean {
  return daysBetween(lastDay, today) > intervalDays;
}

/**
 * A calendar day as a person reads it in text the service writes ("Dec 13, 2026"), never an ISO
 * string; '' for a value that is not a day.
 */
export function readableDay(day: string): string {
  return isCalendarDay(day) ? DateTime.fromISO(day, { zone: 'utc' }).toFormat('LLL d, yyyy', { locale: 'en-US' }) : '';
}
