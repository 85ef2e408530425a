import type { Db } from '../db.js';
import { addDays, clinicianZone, dayOf, daysBetween, todayIn } from '../shared/clinicianDay.js';

/** How often a client is seen, in words a letter can state; null when the record cannot say. */
export type Cadence = 'weekly' | 'every two weeks' | 'monthly';

/** The schedule a letter may describe: the last four months kept and the next two booked. */
const LOOK_BACK_DAYS = 120;
const LOOK_AHEAD_DAYS = 60;
/** Fewer visits than this is not yet a pattern. */
const MIN_VISITS = 3;

/**
 * The usual gap between visits, read from their days: the median gap decides, so one missed week
 * or an extra crisis session does not change what the letter says.
 */
export function cadenceOf(days: readonly string[]): Cadence | null {
  const sorted = [...new Set(days)].sort();
  if (sorted.length < MIN_VISITS) return null;
  const gaps = sorted
    .slice(1)
    .map((day, i) => daysBetween(sorted[i] as string, day))
    .sort((a, b) => a - b);
  const median = gaps[Math.floor(gaps.length / 2)] as number;
  if (median >= 5 && median <= 9) return 'weekly';
  if (median >= 12 && median <= 16) return 'every two weeks';
  if (median >= 25 && median <= 35) return 'monthly';
  return null;
}

/** The days a client was seen or is booked (cancelled and no-show visits do not count), on the clinician's calendar. */
export function visitDays(db: Db, therapistId: number, patientId: number): string[] {
  const zone = clinicianZone(db, therapistId);
  const today = todayIn(zone);
  const from = addDays(today, -LOOK_BACK_DAYS);
  const to = addDays(today, LOOK_AHEAD_DAYS);
  const starts = db
    .prepare(
      `SELECT scheduled_start FROM appointments
       WHERE therapist_id = ? AND patient_id = ? AND status NOT IN ('cancelled', 'no_show')
         AND COALESCE(session_outcome, '') NOT IN ('no_show', 'cancelled', 'rescheduled')`,
    )
    .pluck()
    .all(therapistId, patientId) as string[];
  return starts.map((start) => dayOf(start, zone)).filter((day) => day >= from && day <= to);
}
