import { monthStart, weekStart as clinicianWeekStart } from '../shared/clinicianDay.js';

/** The periods the totals cover, each starting on the clinician's calendar. */

export const PERIODS = ['this_day', 'this_week', 'this_month', 'this_year', 'all_time'] as const;
export type Period = (typeof PERIODS)[number];
/** Monday of the week holding a calendar date, as a calendar date. */
export function weekStart(day: string): string {
  return clinicianWeekStart(day);
}

/** The first day each period covers, up to and including today. */
export function periodStarts(today: string): Record<Period, string> {
  return {
    this_day: today,
    this_week: weekStart(today),
    this_month: monthStart(today),
    this_year: `${today.slice(0, 4)}-01-01`,
    all_time: '0000-01-01',
  };
}

export const round2 = (value: number) => Math.round(value * 100) / 100;
