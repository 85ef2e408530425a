import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { issueSession } from '../auth/sessions.js';
import { DEMO_CLIENT_EMAIL } from '../auth/seed.js';
import { DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import { linkChart } from './charts.js';
import { buildServer } from '../server.js';
import { bearerFor, DESKTOP, makePatient, testConfig } from '../testing.js';

let app: FastifyInstance;
let casey: Record<string, string>;
let lena: Record<string, string>;

type Row = Record<string, unknown>;
const call = (headers: Record<string, string>, method: 'GET' | 'POST', url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });
const phq = (...values: number[]) => values.map((value, i) => ({ questionId: `phq9_${i + 1}`, value }));
const list = async (headers = casey) =>
  (await call(headers, 'GET', '/client-portal/assessments')).json() as { assessments: Row[]; trends: Row[] };
const openToken = async (headers = casey) =>
  String((await list(headers)).assessments.find((a) => !a.completed_at && !a.expired)?.token);

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  const login = await app.inject({
    method: 'POST',
    url: '/api/client-auth/login',
    headers: DESKTOP,
    payload: { email: DEMO_CLIENT_EMAIL, password: DEFAULT_DEMO_ACCOUNTS.clientPassword },
  });
  casey = { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
});
afterEach(() => app.close());

describe('portal check-ins', () => {
  it('lists open, completed and expired check-ins with scores over time', async () => {
    const { assessments, trends } = await list();
    const open = assessments.filter((a) => !a.completed_at && !a.expired);
    expect(open).toMatchObject([{ template_type: 'phq-9', name: expect.any(String) }]);
    expect(assessments.filter((a) => a.expired)).toHaveLength(1);
    const done = assessments.filter((a) => a.completed_at);
    expect(done.length).toBeGreaterThan(5);
    expect(done.every((a) => typeof a.total_score === 'number')).toBe(true);
    const phqTrend = trends.find((t) => t.template_type === 'phq-9') as { points: { score: number }[] };
    expect(phqTrend.points.map((p) => p.score)).toEqual([16, 14, 15, 11, 9, 8]);
    expect(trends.find((t) => t.template_type === 'self-care-quick')).toMatchObject({ higher_is_better: true });
  });

  it('loads an open check-in and scores the answers as the public link does, alert included', async () => {
    const token = await openToken();
    const view = (await call(casey, 'GET', `/client-portal/assessments/${token}`)).json() as Row;
    expect(view).toMatchObject({ template_type: 'phq-9', questions: expect.any(Array), options: expect.any(Array) });
    expect(view).not.toHaveProperty('scoring');
    const saved = await call(casey, 'POST', `/client-portal/assessments/${token}`, {
      responses: phq(2, 2, 1, 1, 1, 0, 0, 0, 1),
    });
    expect(saved.json()).toEqual({ total_score: 8, severity_level: 'Mild', show_crisis_resources: true });
    const after = await list();
    expect(after.assessments.find((a) => a.token === token)).toMatchObject({ total_score: 8 });
    const alerts = (await call(lena, 'GET', '/assessments/alerts')).json() as Row[];
    expect(alerts[0]).toMatchObject({ severity: 'CRITICAL', client_label: 'Casey Client' });
  });

  it.each([
    ['another client’s check-in', 'other', 404, 'Check-in unavailable'],
    ['a made-up token', 'abc', 404, 'Check-in unavailable'],
    ['an expired check-in', 'expired', 410, 'This check-in has expired. Ask your clinician for a new one.'],
    ['a completed check-in', 'completed', 410, 'This check-in has already been completed.'],
  ])('refuses %s with a sentence', async (_name, which, status, error) => {
    const { assessments } = await list();
    const other = makePatient(app.db, 1);
    const foreign = await call(lena, 'POST', '/assessments/links', {
      patient_id: other.id,
      template_type: 'phq-9',
      send_now: false,
    });
    expect(foreign.statusCode).toBe(200);
    const foreignId = app.db.prepare('SELECT max(id) FROM assessment_links').pluck().get() as number;
    const token = {
      other: String(foreignId),
      abc: 'abc',
      expired: String(assessments.find((a) => a.expired)?.token),
      completed: String(assessments.find((a) => a.completed_at)?.token),
    }[which] as string;
    for (const method of ['GET', 'POST'] as const) {
      const answer = await call(casey, method, `/client-portal/assessments/${token}`, {
        responses: phq(0, 0, 0, 0, 0, 0, 0, 0, 0),
      });
      expect(answer.statusCode).toBe(status);
      expect(answer.json()).toMatchObject({ error });
    }
  });

  it('spends a check-in once: the second submit is refused and nothing is stored twice', async () => {
    const token = await openToken();
    const count = () => app.db.prepare('SELECT count(*) FROM assessments').pluck().get() as number;
    expect(
      (await call(casey, 'POST', `/client-portal/assessments/${token}`, { responses: phq(0, 0, 0, 0, 0, 0, 0, 0, 0) }))
        .statusCode,
    ).toBe(200);
    const before = count();
    const again = await call(casey, 'POST', `/client-portal/assessments/${token}`, {
      responses: phq(0, 0, 0, 0, 0, 0, 0, 0, 0),
    });
    expect(again.statusCode).toBe(410);
    expect(count()).toBe(before);
  });

  it.each([
    ['one item missing', phq(1, 1, 1, 1, 1, 1, 1, 1)],
    ['a value outside the options', phq(1, 1, 1, 1, 1, 1, 1, 1, 7)],
    ['no answers at all', undefined],
  ])('refuses %s and leaves the check-in open', async (_name, responses) => {
    const token = await openToken();
    const answer = await call(casey, 'POST', `/client-portal/assessments/${token}`, responses ? { responses } : {});
    expect(answer.statusCode).toBe(400);
    expect(answer.json()).toHaveProperty('error');
    expect(await openToken()).toBe(token);
  });

  it('acts for the chart named in the header, and only one the account was given', async () => {
    const accountId = app.db
      .prepare('SELECT id FROM client_accounts WHERE email = ?')
      .pluck()
      .get(DEMO_CLIENT_EMAIL) as number;
    const child = makePatient(app.db, 1, { display_name: 'Robin Client' });
    const stranger = makePatient(app.db, 1);
    linkChart(app.db, accountId, child.id, false);
    await call(lena, 'POST', '/assessments/links', { patient_id: child.id, template_type: 'gad-7', send_now: false });
    const forChild = { ...casey, 'x-nuvo-active-patient': String(child.id) };
    const childList = await list(forChild);
    expect(childList.assessments.map((a) => a.template_type)).toEqual(['gad-7']);
    const token = await openToken(forChild);
    // The check-in belongs to the child's chart: not reachable while acting for the account's own.
    expect((await call(casey, 'GET', `/client-portal/assessments/${token}`)).statusCode).toBe(404);
    expect((await call(forChild, 'GET', `/client-portal/assessments/${token}`)).statusCode).toBe(200);
    const refused = await call(
      { ...casey, 'x-nuvo-active-patient': String(stranger.id) },
      'GET',
      '/client-portal/assessments',
    );
    expect(refused.statusCode).toBe(404);
  });

  it('refuses a client account that has no chart, and anyone not signed in to the portal', async () => {
    const id = Number(
      app.db
        .prepare(
          "INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES ('new@example.test', 'x', 'New', '')",
        )
        .run().lastInsertRowid,
    );
    const fresh = { ...DESKTOP, authorization: `Bearer ${issueSession(app, 'client', id).token}` };
    expect((await call(fresh, 'GET', '/client-portal/assessments')).statusCode).toBe(404);
    expect((await call(lena, 'GET', '/client-portal/assessments')).statusCode).toBe(401);
  });
});
