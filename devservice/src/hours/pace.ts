import { addDays, daysBetween } from '../shared/clinicianDay.js';
import type { Category, Entry } from './store.js';

/** How far back the recent pace looks, and how much history a pace needs before it means anything. */
export const PACE_WINDOW_DAYS = 28;
export const PACE_MIN_DAYS = 7;

export type InsightKind = 'behind' | 'on_track' | 'projected' | 'pace_unknown' | 'met';

export interface Insight {
  kind: InsightKind;
  message: string;
  category_id: number;
  /** Named here so a summary card can say which goal without joining the categories itself. */
  category_name: string;
  /** Remaining hours toward the goal; 0 once met. */
  remaining: number;
  /** Null when the pace is unknown: no finish can honestly be projected. */
  projected_finish: string | null;
  per_day: number | null;
}

/** Calendar days are counted on the calendar so a daylight-saving change never shifts a day. */
const dayNumber = (day: string) => daysBetween('1970-01-01', day);
const dayOf = (n: number) => addDays('1970-01-01', n);
const round2 = (value: number) => Math.round(value * 100) / 100;

/**
 * For every category with a goal to reach (minimum or plain target; a maximum is a ceiling, not
 * a finish line): the hours still missing, the recent pace and the day that pace reaches the
 * goal. The pace is the hours of the last four weeks (fewer when the log is younger) per
 * calendar day. Less than a week of history, or no hours in the window, leaves the pace unknown;
 * behind is only said against a target date.
 */
export function paceInsights(
  categories: Category[],
  entries: Pick<Entry, 'entry_date' | 'category_id' | 'hours'>[],
  today: string,
  target: string | null,
): Insight[] {
  const todayN = dayNumber(today);
  const past = entries.filter((entry) => entry.entry_date <= today);
  const first = past.reduce<string | null>((min, e) => (min === null || e.entry_date < min ? e.entry_date : min), null);
  const history = first === null ? 0 : todayN - dayNumber(first) + 1;
  const window = Math.min(PACE_WINDOW_DAYS, history);
  const windowStart = dayOf(todayN - window + 1);
  const bucketOf = new Map(categories.map((category) => [category.id, category.bucket]));
  const insights: Insight[] = [];
  for (const category of [...categories].sort((a, b) => a.sort_order - b.sort_order)) {
    if (category.goal_hours === null || category.goal_hours <= 0 || category.goal_type === 'max') continue;
    const counts = (entry: Pick<Entry, 'category_id'>) =>
      category.rollup ? bucketOf.get(entry.category_id) === category.bucket : entry.category_id === category.id;
    const mine = past.filter(counts);
    const logged = mine.reduce((sum, entry) => sum + entry.hours, 0);
    const remaining = round2(Math.max(0, category.goal_hours - logged));
    const base = { category_id: category.id, category_name: category.name, remaining };
    if (remaining === 0) {
      insights.push({
        ...base,
        kind: 'met',
        message: `${category.name}: goal reached.`,
        projected_finish: null,
        per_day: null,
      });
      continue;
    }
    const recent = mine.filter((entry) => entry.entry_date >= windowStart).reduce((sum, entry) => sum + entry.hours, 0);
    if (window < PACE_MIN_DAYS || recent <= 0) {
      insights.push({
        ...base,
        kind: 'pace_unknown',
        message:
          window < PACE_MIN_DAYS
            ? `${category.name}: not enough history yet to project a finish.`
            : `${category.name}: no hours in the last ${window} days, so no finish can be projected.`,
        projected_finish: null,
        per_day: null,
      });
      continue;
    }
    const perDay = recent / window;
    const finish = dayOf(todayN + Math.ceil(remaining / perDay));
    const pace = round2(perDay);
    if (target !== null && finish > target) {
      insights.push({
        ...base,
        kind: 'behind',
        message: `You're behind on ${category.name}: at this pace you finish ${finish}, after your target of ${target}.`,
        projected_finish: finish,
        per_day: pace,
      });
    } else {
      insights.push({
        ...base,
        kind: target === null ? 'projected' : 'on_track',
        message: `${category.name}: at this pace you finish ${finish}.`,
        projected_finish: finish,
        per_day: pace,
      });
    }
  }
  // The ones that need attention first.
  const rank: Record<InsightKind, number> = { behind: 0, pace_unknown: 1, on_track: 2, projected: 2, met: 3 };
  return insights.sort((a, b) => rank[a.kind] - rank[b.kind]);
}
