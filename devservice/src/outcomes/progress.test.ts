import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { administer } from '../assessments/store.js';
import type { Db } from '../db.js';
import { emptyDb, makeClinician, makePatient } from '../testing.js';
import { practice, progress } from './store.js';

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

describe('the practice figures', () => {
  const logSessions = (patientId: number, ...days: string[]) => {
    for (const day of days)
      db.prepare(
        'INSERT INTO patient_sessions (patient_id, session_date, created_at, updated_at) VALUES (?, ?, ?, ?)',
      ).run(patientId, day, `${day}T18:00:00.000Z`, `${day}T18:00:00.000Z`);
  };
  const series = (patientId: number, ...totals: number[][]) =>
    totals.forEach((answers, i) =>
      give(patientId, 'phq-9', answers, `2026-0${1 + Math.floor(i / 2)}-${i % 2 ? 19 : '05'}T17:00:00.000Z`),
    );

  it('counts each client once and leaves unknown figures unknown', () => {
    // Remission in three logged sessions: 18 → 12 → 8.
    const remitted = makePatient(db, therapistId).id;
    series(remitted, [3, 3, 2, 2, 2, 2, 2, 2, 0], [2, 2, 2, 2, 1, 1, 1, 1, 0], [1, 1, 1, 1, 1, 1, 1, 1, 0]);
    logSessions(remitted, '2026-01-12', '2026-01-19', '2026-01-26', '2026-03-01');
    // Not responding, and the last PHQ-9 endorses item 9: one client to review, not two.
    const flagged = makePatient(db, therapistId).id;
    series(
      flagged,
      [3, 3, 3, 3, 2, 2, 2, 2, 0],
      [3, 3, 3, 2, 2, 2, 2, 2, 0],
      [3, 3, 2, 2, 2, 2, 2, 2, 0],
      [3, 3, 2, 2, 2, 2, 2, 0, 1],
    );
    const stalled = makePatient(db, therapistId).id;
    series(stalled, ...Array.from({ length: 4 }, () => [2, 2, 2, 2, 2, 2, 2, 1, 0]));
    // Remission with no sessions logged between the scores: how many it took is unknown, not 0.
    const unlogged = makePatient(db, therapistId).id;
    series(unlogged, [2, 2, 2, 2, 2, 2, 1, 1, 0], [1, 1, 1, 1, 1, 1, 0, 0, 0]);
    makePatient(db, therapistId); // active, never scored
    const discharged = makePatient(db, therapistId).id;
    series(discharged, [3, 3, 3, 3, 3, 3, 3, 3, 3]);
    db.prepare("UPDATE patients SET status = 'discharged' WHERE id = ?").run(discharged);

    const figures = practice(db, therapistId);
    expect(figures).toMatchObject({
      activeClients: 4,
      caseloadClients: 5,
      improvements: 2,
      needsReview: 2,
      remissionRate: 50,
      avgSessionsToRemission: 3,
    });
    expect((figures.nonResponders as { patient_id: number }[]).map((row) => row.patient_id).sort()).toEqual(
      [flagged, stalled].sort(),
    );
    expect(figures.criticalAlerts).toBeGreaterThanOrEqual(1);
  });
});
