import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { createAiProvider } from '../ai/provider.js';
import { archivePatients } from '../patients/store.js';
import { listProposals } from '../proposals/store.js';
import { emptyDb, makeClinician, makePatient } from '../testing.js';
import { AgentEvents } from './events.js';
import { type Cadence, evaluateDueGoals, goalSlot } from './goals.js';
import { JobRunner } from './runner.js';
import { WORKFLOWS } from './workflows.js';

const LA = 'America/Los_Angeles';
const at = (iso: string) => DateTime.fromISO(iso, { setZone: true });

describe('cadence periods in the clinician zone', () => {
  // [cadence, two instants, same period?]
  const cases: [Cadence, string, string, boolean][] = [
    // The clinician's midnight, not UTC's: 23:30 and 00:30 in LA are two days, one UTC day apart.
    ['daily', '2026-03-10T23:30:00-07:00', '2026-03-11T00:30:00-07:00', false],
    ['daily', '2026-03-10T01:00:00-07:00', '2026-03-10T23:00:00-07:00', true],
    // 17:00 and 23:00 in LA straddle UTC midnight but are one clinician day.
    ['daily', '2026-03-11T00:00:00Z', '2026-03-11T06:00:00Z', true],
    // The 23-hour day of spring forward is still one day; its 03:00 follows 01:59.
    ['daily', '2026-03-08T00:30:00-08:00', '2026-03-08T23:30:00-07:00', true],
    ['hourly', '2026-03-08T01:30:00-08:00', '2026-03-08T03:10:00-07:00', false],
    // The hour the clock falls back through happens twice: two periods, each checked.
    ['hourly', '2026-11-01T01:15:00-07:00', '2026-11-01T01:15:00-08:00', false],
    ['hourly', '2026-11-01T01:05:00-08:00', '2026-11-01T01:55:00-08:00', true],
    // The 25-hour day of fall back is one day.
    ['daily', '2026-11-01T00:10:00-07:00', '2026-11-01T23:50:00-08:00', true],
    ['weekly', '2026-03-08T12:00:00-07:00', '2026-03-09T12:00:00-07:00', false],
    ['weekly', '2026-03-09T00:05:00-07:00', '2026-03-15T23:55:00-07:00', true],
    ['ongoing', '2026-03-10T10:01:00-07:00', '2026-03-10T10:14:00-07:00', true],
    ['ongoing', '2026-03-10T10:14:00-07:00', '2026-03-10T10:16:00-07:00', false],
  ];
  it.each(cases)('%s: %s and %s share a period: %s', (cadence, a, b, same) => {
    expect(goalSlot(cadence, at(a), LA) === goalSlot(cadence, at(b), LA)).toBe(same);
  });
});

function setup() {
  const db = emptyDb();
  const events = new AgentEvents(db);
  const runner = new JobRunner(db, createAiProvider({ endpoint: null, timeoutMs: 1000 }), events, WORKFLOWS);
  const me = makeClinician(db);
  const goal = (config: object | null, patientId: number | null = null) =>
    Number(
      db
        .prepare(
          `INSERT INTO agent_goals (therapist_id, title, description, cadence, action_config, patient_id, created_at, updated_at)
           VALUES (?, 'Keep in touch', 'Clients who went quiet', 'daily', ?, ?, ?, ?)`,
        )
        .run(me, config ? JSON.stringify(config) : null, patientId, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')
        .lastInsertRowid,
    );
  const chartTasks = (patientId: number) =>
    (db.prepare('SELECT label FROM patient_tasks WHERE patient_id = ?').all(patientId) as { label: string }[]).map(
      (r) => r.label,
    );
  const runs = (goalId: number) =>
    db.prepare('SELECT outcome, detail FROM agent_goal_runs WHERE goal_id = ? ORDER BY id').all(goalId) as {
      outcome: string;
      detail: string;
    }[];
  const level = (value: string, paused = false) => {
    db.prepare(
      "INSERT OR REPLACE INTO agent_autonomy (therapist_id, kind, level) VALUES (?, 'lapsed_client_reengagement', ?)",
    ).run(me, value);
    db.prepare('INSERT OR REPLACE INTO agent_autonomy_pause (therapist_id, paused) VALUES (?, ?)').run(
      me,
      paused ? 1 : 0,
    );
  };
  return { db, runner, events, me, goal, chartTasks, runs, level };
}

describe('standing orders act only within their bounds', () => {
  it('checks once per period, and never acts on a chart that is archived or transferred', () => {
    const { db, runner, events, me, goal, chartTasks, runs, level } = setup();
    level('auto');
    const kept = makePatient(db, me, { display_name: 'Maya Kept' });
    const archived = makePatient(db, me, { display_name: 'Ari Archived' });
    const moved = makePatient(db, me, { display_name: 'Tom Moved' });
    archivePatients(db, me, [archived.id]);
    db.prepare('UPDATE patients SET therapist_id = ? WHERE id = ?').run(makeClinician(db), moved.id);
    const id = goal({ create_task: true });
    const oneClient = goal({ create_task: true }, moved.id);

    evaluateDueGoals(db, runner, events, at('2026-03-10T09:00:00-07:00'));
    evaluateDueGoals(db, runner, events, at('2026-03-10T18:00:00-07:00'));
    expect(chartTasks(kept.id)).toEqual(['Keep in touch: no session in 30 days']);
    expect(chartTasks(archived.id)).toEqual([]);
    expect(chartTasks(moved.id)).toEqual([]);
    expect(runs(id)).toHaveLength(1);
    expect(runs(oneClient)).toEqual([
      { outcome: 'skipped', detail: 'This client is no longer on your caseload; nothing was done.' },
    ]);
  });

  // What the order would have done becomes a proposal whenever autonomy does not allow it.
  it.each([
    { name: 'propose (the default)', level: 'propose', paused: false, config: { create_task: true }, acted: false },
    { name: 'auto but paused', level: 'auto', paused: true, config: { create_task: true }, acted: false },
    { name: 'auto', level: 'auto', paused: false, config: { create_task: true }, acted: true },
    { name: 'auto, outreach', level: 'auto', paused: false, config: { draft_outreach: true }, acted: false },
  ])('$name', ({ level: value, paused, config, acted }) => {
    const { db, runner, events, me, goal, chartTasks, level } = setup();
    if (value !== 'propose') level(value, paused);
    const client = makePatient(db, me, { display_name: 'Lena Quiet' });
    goal(config);
    evaluateDueGoals(db, runner, events, at('2026-03-10T09:00:00-07:00'));
    expect(chartTasks(client.id).length > 0).toBe(acted);
    const proposals = listProposals(db, me).filter((p) => p.kind === 'standing_order');
    expect(proposals.length).toBe(acted ? 0 : 1);
  });

  it('an order with nothing to act on says all clear', () => {
    const { db, runner, events, goal, runs } = setup();
    const id = goal(null);
    evaluateDueGoals(db, runner, events, at('2026-03-10T09:00:00-07:00'));
    expect(runs(id)).toEqual([{ outcome: 'clear', detail: 'All clear.' }]);
  });
});
