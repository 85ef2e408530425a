/**
 * Outcome figures from a caseload's scores: remission, response, adherence and overdue measures.
 * Pure, so the edges are tested by tables; dates are calendar dates ("YYYY-MM-DD").
 */

export interface Point {
  /** Calendar date of the administration. */
  date: string;
  score: number;
}

/** Whole days from one calendar date to another: the clinician-day rule, kept under this name. */
export { daysBetween } from '../shared/clinicianDay.js';
import { daysBetween } from '../shared/clinicianDay.js';

export const REMISSION_MAX = 9;
export const REMISSION_BASELINE_MIN = 10;

/** A client in remission: PHQ-9 baseline of 10 or more, latest 9 or less. Null: not eligible. */
export function inRemission(phq9: readonly Point[]): boolean | null {
  const baseline = phq9[0]?.score;
  const latest = phq9[phq9.length - 1]?.score;
  if (baseline === undefined || latest === undefined || phq9.length < 2 || baseline < REMISSION_BASELINE_MIN)
    return null;
  return latest <= REMISSION_MAX;
}

/** Share of eligible clients in remission, in percent; null when nobody is eligible. */
export function remissionRate(caseload: readonly (readonly Point[])[]): number | null {
  const states = caseload.map(inRemission).filter((state): state is boolean => state !== null);
  if (states.length === 0) return null;
  return Math.round((states.filter(Boolean).length / states.length) * 100);
}

/** Sessions held after the baseline up to the first PHQ-9 of 9 or less; null when never reached or none logged. */
export function sessionsToRemission(phq9: readonly Point[], sessionDates: readonly string[]): number | null {
  if (inRemission(phq9) === null) return null;
  const baseline = phq9[0] as Point;
  const reached = phq9.find((point) => point.score <= REMISSION_MAX);
  if (!reached) return null;
  const held = sessionDates.filter((date) => date > baseline.date && date <= reached.date).length;
  // No session on record between the two scores says the sessions were not logged, not that
  // remission took none: unknown, so it cannot pull the caseload's average toward zero.
  return held > 0 ? held : null;
}

export const NON_RESPONSE_MIN_ADMINISTRATIONS = 4;
export const RESPONSE_MIN_IMPROVEMENT = 20;

/** Percent change from the first to the latest score; null from a baseline of 0. */
export function percentChange(points: readonly Point[]): number | null {
  const baseline = points[0]?.score;
  const latest = points[points.length - 1]?.score;
  if (baseline === undefined || latest === undefined || baseline === 0) return null;
  return Math.round(((latest - baseline) / baseline) * 100);
}

/** Four or more PHQ-9 administrations and less than 20% improvement. */
export function isNonResponder(phq9: readonly Point[]): boolean {
  if (phq9.length < NON_RESPONSE_MIN_ADMINISTRATIONS) return false;
  const change = percentChange(phq9);
  return change !== null && change > -RESPONSE_MIN_IMPROVEMENT;
}

/** Sessions held up to today that had a measure on their date, in percent; null without sessions. */
export function adherence(
  sessionDates: readonly string[],
  measuredDates: ReadonlySet<string>,
  today: string,
): { adherence_rate: number | null; sessions_with_mbc: number; total_sessions: number } {
  const held = sessionDates.filter((date) => date <= today);
  const measured = held.filter((date) => measuredDates.has(date)).length;
  return {
    adherence_rate: held.length === 0 ? null : Math.round((measured / held.length) * 100),
    sessions_with_mbc: measured,
    total_sessions: held.length,
  };
}

export const OVERDUE_AFTER_DAYS = 30;
export const CORE_MEASURES = ['phq-9', 'gad-7'] as const;

/**
 * A client's overdue measures: each core measure (and any other measure the client has been
 * given) whose last administration is more than 30 calendar days ago. Never assessed: both core
 * measures, days null. Nothing overdue: null.
 */
export function overdue(
  lastByMeasure: ReadonlyMap<string, string>,
  today: string,
): { days_overdue: number | null; template_types_overdue: string[] } | null {
  if (lastByMeasure.size === 0) return { days_overdue: null, template_types_overdue: [...CORE_MEASURES] };
  const measures = new Set<string>([...CORE_MEASURES.filter((id) => lastByMeasure.has(id)), ...lastByMeasure.keys()]);
  let worst = 0;
  const late: string[] = [];
  for (const measure of measures) {
    const last = lastByMeasure.get(measure);
    if (!last) continue;
    const days = daysBetween(last, today);
    if (days > OVERDUE_AFTER_DAYS) {
      late.push(measure);
      worst = Math.max(worst, days - OVERDUE_AFTER_DAYS);
    }
  }
  return late.length === 0 ? null : { days_overdue: worst, template_types_overdue: late };
}

/** The six calendar months ending with today's, oldest first ("YYYY-MM"). */
export function lastSixMonths(today: string): string[] {
  const [year = 1970, month = 1] = today.split('-').map(Number);
  return Array.from({ length: 6 }, (_v, i) => {
    const index = year * 12 + (month - 1) - (5 - i);
    return `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`;
  });
}

/** PHQ-9 bands of the severity distribution, by their long names. */
export function phq9Band(score: number): 'Minimal' | 'Mild' | 'Moderate' | 'Moderately Severe' | 'Severe' {
  if (score <= 4) return 'Minimal';
  if (score <= 9) return 'Mild';
  if (score <= 14) return 'Moderate';
  if (score <= 19) return 'Moderately Severe';
  return 'Severe';
}
