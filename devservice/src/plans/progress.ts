import type { Db } from '../db.js';
import { recordsOf, rowsOfPatient } from '../assessments/store.js';

/** The measures a goal can follow, by the key goals store and the instrument the scores carry. */
export const LINKABLE_MEASURES = { phq9: 'phq-9', gad7: 'gad-7', pcl5: 'pcl-5' } as const;
export type LinkedMeasure = keyof typeof LINKABLE_MEASURES;

export const isLinkedMeasure = (value: unknown): value is LinkedMeasure =>
  typeof value === 'string' && Object.hasOwn(LINKABLE_MEASURES, value);

export const NOT_ENOUGH_SCORES = 'Not enough scores yet';

export interface ScorePoint {
  score: number;
  at: string;
}

export interface GoalProgress {
  baseline_value: number | null;
  current_value: number | null;
  /** Latest minus baseline: negative is improvement on all linkable measures. */
  change: number | null;
  /** 0–100, or null while fewer than two scores say anything about change. */
  progress_percent: number | null;
  score_count: number;
  progress_note: string | null;
}

/**
 * Baseline is the last score given on or before the goal was set (where the work started), else
 * the first score after it; "now" is the newest score. One score is a starting point, not
 * progress, so it yields no percentage rather than a made-up one.
 */
export function progressOf(series: readonly ScorePoint[], goalSetAt: string): GoalProgress {
  const ordered = [...series].sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
  if (ordered.length === 0)
    return {
      baseline_value: null,
      current_value: null,
      change: null,
      progress_percent: null,
      score_count: 0,
      progress_note: NOT_ENOUGH_SCORES,
    };
  let baselineIndex = 0;
  ordered.forEach((point, index) => {
    if (point.at <= goalSetAt) baselineIndex = index;
  });
  const baseline = (ordered[baselineIndex] as ScorePoint).score;
  const latestIndex = ordered.length - 1;
  const current = (ordered[latestIndex] as ScorePoint).score;
  if (latestIndex === baselineIndex)
    return {
      baseline_value: baseline,
      current_value: current,
      change: null,
      progress_percent: null,
      score_count: ordered.length,
      progress_note: NOT_ENOUGH_SCORES,
    };
  return {
    baseline_value: baseline,
    current_value: current,
    change: current - baseline,
    progress_percent: progressPercent(baseline, current),
    score_count: ordered.length,
    progress_note: null,
  };
}

/** Share of the baseline gone, for measures where lower is better; 0 for a baseline of 0 or less. */
export function progressPercent(baseline: number, current: number): number {
  if (!(baseline > 0)) return 0;
  return Math.min(100, Math.max(0, Math.round(((baseline - current) / baseline) * 100)));
}

/** The client's own scores on one measure (not a couple member's), as the assessments module scored them. */
export function scoreSeries(db: Db, patientId: number, measure: LinkedMeasure): ScorePoint[] {
  const type = LINKABLE_MEASURES[measure];
  return recordsOf(rowsOfPatient(db, patientId))
    .filter((record) => record.template_type === type && !record.member_label)
    .flatMap((record) => {
      const score = typeof record.total_score === 'number' ? record.total_score : Number(record.total_score);
      return record.total_score !== null && Number.isFinite(score)
        ? [{ score, at: String(record.administered_at) }]
        : [];
    });
}
