import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';

let app: FastifyInstance;
let headers: Record<string, string>;
let me: number;
beforeEach(() => {
  app = buildServer(testConfig());
  me = makeClinician(app.db);
  headers = bearerOf(app, me);
});
afterEach(() => app.close());

const post = (url: string, payload: object, as = headers) =>
  app.inject({ method: 'POST', url: `/api${url}`, headers: as, payload });

function chartWithHistory() {
  const chart = makePatient(app.db, me, { diagnoses: 'F41.0 Panic disorder' });
  makeSession(app.db, chart.id, {
    date: '2026-02-01',
    fields: {
      note_format: 'SOAP',
      subjective: 'Slept 4 hours; panic on the bus.',
      plan: 'Keep a sleep diary every night. Call her sister on Sunday.',
    },
  });
  const current = makeSession(app.db, chart.id, {
    date: '2026-02-08',
    fields: {
      note_format: 'SOAP',
      subjective:
        'Sleep diary kept every night, sleep up to 6 hours. Two panic attacks at work. Said she wants to die some evenings.',
      plan: 'Continue exposure.',
      icd10_codes: '',
    },
  });
  return { chart, current };
}

describe('session enrichment', () => {
  it('ties the note to the chart: codes, risk, earlier themes, the last plan, and what the plan could add', async () => {
    const { current } = chartWithHistory();
    const answer = (await post('/ai/enrich-session', { sessionId: current })).json();
    expect(answer.icd10_suggestions).toContainEqual(
      expect.objectContaining({ code: 'F41.0', confidence: 'high', status: 'open' }),
    );
    expect(answer.risk_flags).toContainEqual(
      expect.objectContaining({ label: 'Suicidal ideation', severity: 'critical' }),
    );
    expect(answer.continuity_threads).toContainEqual(
      expect.objectContaining({ theme: 'Sleep', dates: ['2026-02-01'] }),
    );
    expect(answer.goal_alignment.map((g: { progress: string }) => g.progress)).toEqual(['addressed', 'not addressed']);
    expect(answer.plan_suggestions.map((p: { suggestion: string }) => p.suggestion)).toEqual([
      'Review and update the safety plan with the client.',
      'Follow up on: Call her sister on Sunday.',
      'Schedule the next session and note its date.',
    ]);
  });

  it('keeps decisions when enriched again, and refuses a suggestion of another note or another clinician’s note', async () => {
    const { chart, current } = chartWithHistory();
    const first = (await post('/ai/enrich-session', { sessionId: current })).json();
    const flag = first.risk_flags[0];
    const decided = await post('/ai/enrich-session/dismiss', { sessionId: current, suggestionId: flag.id });
    expect(decided.json().suggestion).toMatchObject({ id: flag.id, status: 'dismissed' });
    const again = (await post('/ai/enrich-session', { sessionId: current })).json();
    expect(again.risk_flags).toEqual([expect.objectContaining({ id: flag.id, status: 'dismissed' })]);

    const other = makeSession(app.db, chart.id, { fields: { note_format: 'SOAP', subjective: 'x' } });
    expect((await post('/ai/enrich-session/accept', { sessionId: other, suggestionId: flag.id })).statusCode).toBe(400);
    const stranger = bearerOf(app, makeClinician(app.db));
    expect((await post('/ai/enrich-session', { sessionId: current }, stranger)).statusCode).toBe(404);
    expect(
      (await post('/ai/enrich-session/accept', { sessionId: current, suggestionId: flag.id }, stranger)).statusCode,
    ).toBe(404);
  });
});
