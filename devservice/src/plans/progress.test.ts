import { describe, expect, it } from 'vitest';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { emptyDb, makeClinician, makePatient } from '../testing.js';
import { NOT_ENOUGH_SCORES, progressOf, scoreSeries } from './progress.js';

const SET = '2026-03-01T12:00:00.000Z';
const point = (score: number, day: string) => ({ score, at: `${day}T15:00:00.000Z` });

describe('goal progress from a score series', () => {
  it.each([
    {
      name: 'no scores',
      series: [],
      want: {
        baseline_value: null,
        current_value: null,
        change: null,
        progress_percent: null,
        progress_note: NOT_ENOUGH_SCORES,
      },
    },
    {
      name: 'one score',
      series: [point(14, '2026-02-20')],
      want: {
        baseline_value: 14,
        current_value: 14,
        change: null,
        progress_percent: null,
        progress_note: NOT_ENOUGH_SCORES,
      },
    },
    {
      name: 'improved 20 → 8',
      series: [point(20, '2026-02-25'), point(12, '2026-03-10'), point(8, '2026-04-01')],
      want: { baseline_value: 20, current_value: 8, change: -12, progress_percent: 60, progress_note: null },
    },
    {
      name: 'worse 10 → 14',
      series: [point(10, '2026-02-25'), point(14, '2026-04-01')],
      want: { baseline_value: 10, current_value: 14, change: 4, progress_percent: 0, progress_note: null },
    },
    {
      name: 'baseline 0',
      series: [point(0, '2026-02-25'), point(3, '2026-04-01')],
      want: { baseline_value: 0, current_value: 3, change: 3, progress_percent: 0, progress_note: null },
    },
    {
      name: 'past the target',
      series: [point(10, '2026-02-25'), point(0, '2026-04-01')],
      want: { baseline_value: 10, current_value: 0, change: -10, progress_percent: 100, progress_note: null },
    },
    // The baseline is where the work started: the last score before the goal, not the first ever.
    {
      name: 'older scores before the goal',
      series: [point(22, '2025-11-01'), point(16, '2026-02-27'), point(12, '2026-03-20')],
      want: { baseline_value: 16, current_value: 12, change: -4, progress_percent: 25 },
    },
    {
      name: 'scores only after the goal, out of order',
      series: [point(9, '2026-04-10'), point(18, '2026-03-05')],
      want: { baseline_value: 18, current_value: 9, change: -9, progress_percent: 50 },
    },
  ])('$name', ({ series, want }) => {
    expect(progressOf(series, SET)).toMatchObject(want);
  });

  it('reads the client’s own PHQ-9 scores as the assessments module scored them, not a couple member’s', () => {
    const db = emptyDb();
    const therapist = makeClinician(db);
    const { id } = makePatient(db, therapist);
    const give = (total: number, day: string, memberLabel?: string) =>
      administer(db, therapist, {
        patientId: id,
        templateType: 'phq-9',
        responses: responses('phq-9', total),
        administeredAt: `${day}T15:00:00.000Z`,
        memberLabel,
      });
    give(19, '2026-01-05');
    give(11, '2026-02-05');
    give(3, '2026-02-06', 'Partner A');
    administer(db, therapist, {
      patientId: id,
      templateType: 'gad-7',
      responses: responses('gad-7', 9),
      administeredAt: '2026-02-05T15:00:00.000Z',
    });
    expect(scoreSeries(db, id, 'phq9').map((p) => p.score)).toEqual([19, 11]);
    expect(scoreSeries(db, id, 'gad7').map((p) => p.score)).toEqual([9]);
    db.close();
  });
});
