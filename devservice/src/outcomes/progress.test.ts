import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { administer } from '../assessments/store.js';
import type { Db } from '../db.js';
import { emptyDb, makeClinician, makePatient } from '../testing.js';
import { progress } from './store.js';

let db: Db;
let therapistId: number;
beforeEach(() => {
  db = emptyDb();
  therapistId = makeClinician(db);
});
afterEach(() => db.close());

const give = (patientId: number, type: string, answers: number[], at: string) =>
  administer(db, therapistId, {
    patientId,
    templateType: type,
    responses: answers.map((value, index) => ({ index, value })),
    administeredAt: at,
  });

describe("a client's outcome timeline", () => {
  it('keeps every administration as a point, even two PHQ-9s on one day, and shares a day across measures', () => {
    const { id } = makePatient(db, therapistId);
    give(id, 'phq-9', [2, 2, 2, 2, 2, 2, 2, 2, 0], '2026-03-02T15:00:00.000Z');
    give(id, 'gad-7', [1, 1, 1, 1, 1, 1, 1], '2026-03-02T15:05:00.000Z');
    give(id, 'phq-9', [1, 1, 1, 1, 1, 1, 1, 1, 3], '2026-03-02T18:00:00.000Z');
    const result = progress(db, therapistId, id) as {
      timeline: { date: string; phq9?: number; gad7?: number }[];
      phq9: { count: number; item9: number | null };
    };
    expect(result.timeline.map(({ date, phq9, gad7 }) => ({ date, phq9, gad7 }))).toEqual([
      { date: '2026-03-02', phq9: 16, gad7: 7 },
      { date: '2026-03-02', phq9: 11, gad7: undefined },
    ]);
    // The total fell, but the latest item 9 is "nearly every day": the panel must see it.
    expect(result.phq9).toMatchObject({ count: 2, item9: 3 });
  });

  it('has no item 9 without a PHQ-9', () => {
    const { id } = makePatient(db, therapistId);
    expect((progress(db, therapistId, id).phq9 as { item9: unknown }).item9).toBeNull();
  });
});
