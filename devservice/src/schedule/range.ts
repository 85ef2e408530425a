import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';
import {
  addDays,
  clinicianToday,
  clinicianZone,
  daysBetween,
  isCalendarDay,
  startOfDay,
} from '../shared/clinicianDay.js';
import type { Range } from './store.js';

// Without a range the schedule lists what its views can show: the outside calendar's window.
export const DEFAULT_DAYS_BACK = 120;
export const DEFAULT_DAYS_AHEAD = 240;
const MAX_DAYS = 800;

/**
 * The days a schedule listing covers, on the clinician's calendar: `from` and `to` (inclusive) as
 * YYYY-MM-DD, else the default window around today. A caseload's whole history in one answer
 * grew with every week booked.
 */
export function listingRange(db: Db, therapistId: number, query: Fields): Range {
  const zone = clinicianZone(db, therapistId);
  const today = clinicianToday(db, therapistId);
  const given = (name: string) => (query[name] === undefined || query[name] === '' ? undefined : query[name]);
  const from = given('from') ?? addDays(today, -DEFAULT_DAYS_BACK);
  const to = given('to') ?? addDays(today, DEFAULT_DAYS_AHEAD);
  if (!isCalendarDay(from) || !isCalendarDay(to)) throw badRequest('from and to must be dates (YYYY-MM-DD).');
  const days = daysBetween(from, to);
  if (days < 0) throw badRequest('from must not be after to.');
  if (days > MAX_DAYS) throw badRequest(`A listing covers at most ${MAX_DAYS} days.`);
  return { from: startOfDay(from, zone).toMillis(), to: startOfDay(addDays(to, 1), zone).toMillis() };
}
