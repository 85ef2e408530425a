import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildServer } from '../server.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';

let app: FastifyInstance;
let licensed: number;
let trainee: number;
let asLicensed: Record<string, string>;
let asTrainee: Record<string, string>;

type Method = 'GET' | 'POST' | 'PUT';
const call = (headers: Record<string, string>, method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

beforeEach(() => {
  app = buildServer(testConfig({ demo: false }));
  licensed = makeClinician(app.db, { credential_type: 'licensed' });
  trainee = makeClinician(app.db, { credential_type: 'trainee' });
  asLicensed = bearerOf(app, licensed);
  asTrainee = bearerOf(app, trainee);
});
afterEach(() => app.close());

describe('risk levels', () => {
  it('keeps every level in history, newest first, with author and time, and reads Not yet triaged as null', async () => {
    const { id } = makePatient(app.db, licensed);
    expect((await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json()).toEqual({
      current: null,
      history: [],
      suggestion: null,
    });
    await call(asLicensed, 'POST', '/crisis/risk-levels', {
      patient_id: id,
      level: 'moderate',
      rationale: 'Method, no plan.',
    });
    await call(asLicensed, 'POST', '/crisis/risk-levels', {
      patient_id: id,
      level: 'high',
      rationale: 'Intent endorsed.',
    });
    const body = (await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json() as {
      current: { level: string; set_by: string; set_at: string };
      history: { level: string }[];
    };
    expect(body.current).toMatchObject({ level: 'high', set_by: expect.stringContaining('Clinician') });
    expect(body.current.set_at).toMatch(/^\d{4}-\d{2}-\d{2}T/);
    expect(body.history.map((entry) => entry.level)).toEqual(['high', 'moderate']);
  });

  it('refuses an unknown level and another clinician’s chart', async () => {
    const { id } = makePatient(app.db, licensed);
    expect((await call(asLicensed, 'POST', '/crisis/risk-levels', { patient_id: id, level: 'none' })).statusCode).toBe(
      400,
    );
    expect((await call(asTrainee, 'POST', '/crisis/risk-levels', { patient_id: id, level: 'low' })).statusCode).toBe(
      404,
    );
    expect((await call(asTrainee, 'GET', `/crisis/risk-levels/${id}`)).statusCode).toBe(404);
  });

  it('suggests from the newest C-SSRS or ASQ by the gravest item endorsed', async () => {
    const { id } = makePatient(app.db, licensed);
    const give = (type: string, values: number[]) =>
      call(asLicensed, 'POST', '/assessments', {
        patient_id: id,
        template_type: type,
        responses: values.map((value, i) => ({ questionId: `${type}_${i + 1}`, value })),
      });
    await give('cssrs', [1, 1, 1, 0, 0, 0]);
    let suggestion = (
      (await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json() as { suggestion: Record<string, unknown> }
    ).suggestion;
    expect(suggestion).toMatchObject({ level: 'moderate', source_type: 'cssrs', severity_level: 'Active ideation' });
    await new Promise((resolve) => setTimeout(resolve, 5));
    await give('asq', [0, 0, 0, 0, 1]);
    suggestion = (
      (await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json() as { suggestion: Record<string, unknown> }
    ).suggestion;
    expect(suggestion).toMatchObject({ level: 'high', source_type: 'asq' });
  });

  it('never lets a stored level be rewritten', async () => {
    const { id } = makePatient(app.db, licensed);
    await call(asLicensed, 'POST', '/crisis/risk-levels', { patient_id: id, level: 'high' });
    expect(() => app.db.prepare("UPDATE risk_levels SET level = 'low'").run()).toThrow(/append-only/);
  });
});

describe('SAFE-T and self-injury', () => {
  it('saves the computed level when none is chosen and records it as the risk level', async () => {
    const { id } = makePatient(app.db, licensed);
    const reply = (
      await call(asLicensed, 'POST', '/crisis/safe-t', {
        patient_id: id,
        content: {
          ideation: { wish_to_be_dead: 'yes' },
          behavior_lifetime: 'yes',
          behavior_past_3mo: 'yes',
          intensity: { frequency: 4, duration: 2 },
        },
        clinical_note: 'Attempt six weeks ago.',
      })
    ).json() as Record<string, unknown>;
    expect(reply).toMatchObject({ risk_level: { level: 'high' }, intensity_total: 6 });
    const levels = (await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json() as {
      current: { level: string };
    };
    expect(levels.current.level).toBe('high');
    const history = (await call(asLicensed, 'GET', `/crisis/safe-t/${id}`)).json() as {
      latest: { risk_level: string; administered_by: string };
    };
    expect(history.latest).toMatchObject({ risk_level: 'high', administered_by: expect.any(String) });
  });

  it("dates what it writes on the clinician's evening, not on the next UTC day", async () => {
    // 21:30 on Dec 14 in Los Angeles is already Dec 15 in UTC.
    vi.useFakeTimers({ now: new Date('2026-12-15T05:30:00Z'), toFake: ['Date'] });
    try {
      // A token issued now, so it is not already past its lifetime at the faked hour.
      asLicensed = bearerOf(app, licensed);
      const { id } = makePatient(app.db, licensed);
      const saved = await call(asLicensed, 'POST', '/crisis/safe-t', {
        patient_id: id,
        content: { ideation: { wish_to_be_dead: 'yes' } },
        risk_level: 'moderate',
      });
      expect(saved.statusCode).toBe(200);
      const levels = (await call(asLicensed, 'GET', `/crisis/risk-levels/${id}`)).json() as {
        current: { rationale: string };
      };
      expect(levels.current.rationale).toBe('Recorded from SAFE-T (Dec 14, 2026).');
      const resources = (
        await call(asLicensed, 'PUT', `/patients/${id}/emergency-resources`, { residence_state: 'CA' })
      ).json() as Record<string, unknown>;
      expect(resources.verified_on).toBe('2026-12-14');
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps the clinician override, and saves no level when nothing is endorsed', async () => {
    const { id } = makePatient(app.db, licensed);
    const chosen = (
      await call(asLicensed, 'POST', '/crisis/safe-t', {
        patient_id: id,
        content: { ideation: { wish_to_be_dead: 'yes' } },
        risk_level: 'moderate',
      })
    ).json() as Record<string, unknown>;
    expect(chosen.risk_level).toEqual({ level: 'moderate' });
    const none = (
      await call(asLicensed, 'POST', '/crisis/safe-t', { patient_id: id, content: { ideation: {} } })
    ).json() as Record<string, unknown>;
    expect(none.risk_level).toBeNull();
  });

  it('derives self-injury severity and suicidal function', async () => {
    const { id } = makePatient(app.db, licensed);
    const record = (
      await call(asLicensed, 'POST', '/crisis/nssi', {
        patient_id: id,
        content: {
          forms: { bite: true },
          total_occasions: 'once',
          functions: { attempt_suicide: 3 },
          suicide_primary: 'no',
          last_time: 'lt_1w',
        },
      })
    ).json() as Record<string, unknown>;
    expect(record).toMatchObject({
      severity: 'moderate',
      forms_count: 1,
      suicidal_function: true,
      last_occurrence: 'lt_1w',
    });
  });

  it('refuses a form nested too deeply', async () => {
    const { id } = makePatient(app.db, licensed);
    const reply = await call(asLicensed, 'POST', '/crisis/nssi', {
      patient_id: id,
      content: { a: { b: { c: { d: 1 } } } },
    });
    expect(reply.statusCode).toBe(400);
  });
});

describe('safety plans and resources', () => {
  it('creates one plan per client, edits it in place and stamps each review', async () => {
    const { id } = makePatient(app.db, licensed, { date_of_birth: '2010-01-01' });
    const empty = (await call(asLicensed, 'GET', `/crisis/safety-plans/${id}`)).json() as {
      plan: null;
      patient_age: number;
    };
    expect(empty.plan).toBeNull();
    expect(empty.patient_age).toBeLessThan(18);
    const created = (
      await call(asLicensed, 'POST', '/crisis/safety-plans', {
        patient_id: id,
        language: 'es',
        is_minor: true,
        content: { thoughts: '<b>no</b>' },
      })
    ).json() as { plan: { id: number; reviewed_at: null; content: { thoughts: string } } };
    expect(created.plan.content.thoughts).toBe('<b>no</b>');
    const again = (
      await call(asLicensed, 'POST', '/crisis/safety-plans', {
        patient_id: id,
        language: 'en',
        is_minor: true,
        content: {},
      })
    ).json() as { plan: { id: number; language: string } };
    expect(again.plan).toMatchObject({ id: created.plan.id, language: 'en' });
    const reviewed = (await call(asLicensed, 'POST', `/crisis/safety-plans/${created.plan.id}/review`)).json() as {
      plan: { reviewed_at: string; reviewed_by: string };
    };
    expect(reviewed.plan.reviewed_at).toMatch(/T/);
    expect(
      (await call(asTrainee, 'PUT', `/crisis/safety-plans/${created.plan.id}`, { language: 'en', content: {} }))
        .statusCode,
    ).toBe(404);
    const events = app.db.prepare('SELECT kind, author_id FROM risk_safety_plan_events ORDER BY id').all();
    expect(events).toEqual([
      { kind: 'saved', author_id: licensed },
      { kind: 'saved', author_id: licensed },
      { kind: 'reviewed', author_id: licensed },
    ]);
  });

  it('dates resources today, upper-cases the state, and reports never-checked ones as stale', async () => {
    const { id } = makePatient(app.db, licensed);
    const before = (await call(asLicensed, 'GET', `/patients/${id}/emergency-resources`)).json() as Record<
      string,
      unknown
    >;
    expect(before).toMatchObject({ stale: true, verified_on: null, national_default: { value: '988' } });
    const saved = (
      await call(asLicensed, 'PUT', `/patients/${id}/emergency-resources`, {
        residence_state: 'or',
        resources: { crisis_line: ' 555-0100 ', bogus: 'x' },
      })
    ).json() as Record<string, unknown>;
    expect(saved).toMatchObject({ residence_state: 'OR', resources: { crisis_line: '555-0100' }, stale: false });
    expect(saved.verified_on).toBe(clinicianToday(app.db, licensed));
    expect(
      (await call(asLicensed, 'PUT', `/patients/${id}/emergency-resources`, { residence_state: 'Ore' })).statusCode,
    ).toBe(400);
  });
});

describe('crisis workflow', () => {
  const run = async (headers: Record<string, string>, patientId: number) => {
    const started = (
      await call(headers, 'POST', '/crisis/workflow/start', { patient_id: patientId, trigger_source: 'manual' })
    ).json() as {
      workflow: { id: number };
      context: { is_pre_licensed: boolean; stages: string[] };
    };
    return started;
  };

  it('blocks a trainee from resolving until a supervisor signed off', async () => {
    const { id } = makePatient(app.db, trainee);
    const { workflow, context } = await run(asTrainee, id);
    expect(context.stages).toContain('supervisor_review');
    const advance = (body: object) => call(asTrainee, 'POST', `/crisis/workflow/${workflow.id}/advance`, body);
    expect((await advance({ stage: 'severity' })).statusCode).toBe(200);
    expect((await advance({ stage: 'safety_plan' })).statusCode).toBe(200);
    expect((await advance({ stage: 'follow_up' })).statusCode).toBe(400);
    expect((await advance({ stage: 'supervisor_review' })).statusCode).toBe(200);
    const early = await call(asTrainee, 'POST', `/crisis/workflow/${workflow.id}/resolve`);
    expect(early.statusCode).toBe(409);
    expect(early.json()).toMatchObject({ code: 'supervisor_review_required' });
    const unsigned = await advance({ stage: 'follow_up' });
    expect(unsigned.json()).toMatchObject({ code: 'supervisor_review_required' });
    const signed = (
      await advance({ stage: 'follow_up', supervisor_reviewed: true, reviewer: 'Dr. Brooks' })
    ).json() as {
      workflow: Record<string, unknown>;
    };
    expect(signed.workflow).toMatchObject({ stage: 'follow_up', supervisor_reviewed_by: 'Dr. Brooks' });
    const task = (await advance({ create_follow_up: true })).json() as { workflow: { follow_up_task_id: number } };
    expect(task.workflow.follow_up_task_id).toBeGreaterThan(0);
    const done = (await call(asTrainee, 'POST', `/crisis/workflow/${workflow.id}/resolve`)).json() as {
      workflow: Record<string, unknown>;
    };
    expect(done.workflow).toMatchObject({ status: 'resolved' });
    expect((await call(asTrainee, 'GET', `/crisis/workflow/${id}`)).json()).toMatchObject({
      workflow: { status: 'resolved' },
    });
  });

  it('lets a licensed clinician go from safety plan to follow-up and resolve', async () => {
    const { id } = makePatient(app.db, licensed);
    const { workflow, context } = await run(asLicensed, id);
    expect(context.stages).not.toContain('supervisor_review');
    for (const stage of ['severity', 'safety_plan', 'follow_up']) {
      expect((await call(asLicensed, 'POST', `/crisis/workflow/${workflow.id}/advance`, { stage })).statusCode).toBe(
        200,
      );
    }
    expect((await call(asLicensed, 'POST', `/crisis/workflow/${workflow.id}/resolve`)).statusCode).toBe(200);
    expect((await call(asLicensed, 'POST', `/crisis/workflow/${workflow.id}/resolve`)).statusCode).toBe(409);
  });

  it('answers the open workflow when started twice', async () => {
    const { id } = makePatient(app.db, licensed);
    const first = await run(asLicensed, id);
    const second = await run(asLicensed, id);
    expect(second.workflow.id).toBe(first.workflow.id);
  });
});

describe('acuity board and the public danger screen', () => {
  it('lists clients with signals, gravest first', async () => {
    const calm = makePatient(app.db, licensed);
    const moderate = makePatient(app.db, licensed);
    const high = makePatient(app.db, licensed);
    await call(asLicensed, 'POST', '/crisis/risk-levels', { patient_id: calm.id, level: 'low' });
    await call(asLicensed, 'POST', '/crisis/risk-levels', { patient_id: moderate.id, level: 'moderate' });
    await call(asLicensed, 'POST', '/crisis/risk-levels', { patient_id: high.id, level: 'high' });
    const board = (await call(asLicensed, 'GET', '/patients/acuity-board')).json() as {
      total: number;
      high: number;
      items: { patient_id: number; highest: string; reasons: unknown[] }[];
    };
    expect(board).toMatchObject({ total: 2, high: 1 });
    expect(board.items.map((item) => [item.patient_id, item.highest])).toEqual([
      [high.id, 'high'],
      [moderate.id, 'medium'],
    ]);
    expect((await call(asTrainee, 'GET', '/patients/acuity-board')).json()).toMatchObject({ total: 0, items: [] });
  });

  it('answers signed out, accepts every item unanswered and stores nothing', async () => {
    const tables = () => app.db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").pluck().get();
    const before = app.db.prepare('SELECT total_changes()').pluck().get();
    const reply = await app.inject({
      method: 'POST',
      url: '/api/public/lethality-screen',
      payload: { answers: Array(11).fill(null), openText: 'My name is Ana' },
    });
    expect(reply.statusCode).toBe(200);
    expect(reply.json()).toMatchObject({ highDanger: false, resources: { hotlines: expect.any(Array) } });
    expect(app.db.prepare('SELECT total_changes()').pluck().get()).toBe(before);
    expect(tables()).toBeGreaterThan(0);
    const short = await app.inject({
      method: 'POST',
      url: '/api/public/lethality-screen',
      payload: { answers: [1, 0] },
    });
    expect(short.statusCode).toBe(400);
    const high = await app.inject({
      method: 'POST',
      url: '/api/public/lethality-screen',
      payload: { answers: [1, ...Array(10).fill(0)] },
    });
    expect(high.json()).toMatchObject({ highDanger: true });
  });
});

describe('the danger screen leaves no trace in the log', () => {
  it('logs neither the answers nor the caller’s address', async () => {
    const lines: string[] = [];
    const logged = buildServer(testConfig({ logLevel: 'info' }), {
      logStream: { write: (line) => void lines.push(line) },
    });
    try {
      await logged.inject({
        method: 'POST',
        url: '/api/public/lethality-screen',
        remoteAddress: '203.0.113.9',
        payload: { answers: Array(11).fill(1), openText: 'He has a gun' },
      });
      const text = lines.join('\n');
      expect(text).toContain('"method":"POST"');
      expect(text).not.toContain('203.0.113.9');
      expect(text).not.toContain('gun');
    } finally {
      await logged.close();
    }
  });
});

describe('the chart header', () => {
  it('shows the documented level over the intake screening', async () => {
    const { id } = makePatient(app.db, licensed, { risk_screening: 'No current ideation' });
    const before = (await call(asLicensed, 'GET', `/patients/${id}/chart-header`)).json() as {
      risk_level: { level: string };
    };
    expect(before.risk_level).toEqual({ level: 'low' });
    await call(asLicensed, 'POST', '/crisis/risk-levels', {
      patient_id: id,
      level: 'high',
      rationale: 'Intent endorsed.',
    });
    const after = (await call(asLicensed, 'GET', `/patients/${id}/chart-header`)).json() as {
      risk_level: { level: string };
    };
    expect(after.risk_level).toEqual({ level: 'high' });
  });
});
