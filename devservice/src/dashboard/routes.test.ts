import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, testConfig } from '../testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig());
});
afterEach(() => app.close());

const call = (headers: Record<string, string>, method: 'GET' | 'PUT' | 'POST', url: string, payload?: unknown) =>
  app.inject({ method, url: `/api${url}`, headers, payload: payload as object });

describe('trainee setup', () => {
  it('saves, skips and finishes, and the clinician record follows', async () => {
    const me = bearerOf(app, makeClinician(app.db, { credential_type: 'trainee' }));
    expect((await call(me, 'GET', '/onboarding/state')).json()).toMatchObject({ step: 0, completed: false });
    expect((await call(me, 'PUT', '/onboarding/step/1', {})).json()).toEqual({
      error: 'Tick the acknowledgement to continue.',
    });
    expect((await call(me, 'PUT', '/onboarding/step/1', { acknowledged: true })).json().step).toBe(1);
    expect((await call(me, 'POST', '/onboarding/skip/2')).json()).toMatchObject({ step: 2, skipped_steps: [2] });
    const third = await call(me, 'PUT', '/onboarding/step/3', {
      discipline: 'Counseling',
      practice_state: 'OR',
      school_email: 'me@school.test',
      training_program: 'MA Counseling',
      expected_graduation_year: new Date().getFullYear() + 1,
    });
    expect(third.json().data).toMatchObject({ discipline: 'Counseling', school_email_verified: false });
    expect(
      (await call(me, 'PUT', '/onboarding/step/4', { site: { name: 'Dr. Ames', email: 'nope' } })).statusCode,
    ).toBe(400);
    await call(me, 'PUT', '/onboarding/step/4', {
      site: { name: 'Dr. Ames', email: 'ames@site.test', site_name: 'Valley Clinic' },
      school: { name: 'Prof. Lin', email: '' },
    });
    const state = (await call(me, 'GET', '/onboarding/state')).json();
    expect(state.data.supervisors).toEqual([
      { role: 'site', name: 'Dr. Ames', email: 'ames@site.test', site_name: 'Valley Clinic' },
      { role: 'school', name: 'Prof. Lin', email: null, site_name: null },
    ]);
    expect((await call(me, 'GET', '/auth/me')).json().onboarding_step).toBe(4);
    await call(me, 'POST', '/onboarding/complete');
    const after = (await call(me, 'GET', '/auth/me')).json();
    expect(after.onboarding_step).toBe(6);
    expect(after.onboarded_at).toEqual(expect.any(String));
    expect((await call(me, 'GET', '/onboarding/state')).json().completed).toBe(true);
  });

  it.each([
    ['/onboarding/step/0', 'PUT', 404],
    ['/onboarding/step/6', 'PUT', 404],
    ['/onboarding/step/x', 'PUT', 404],
    ['/onboarding/skip/9', 'POST', 404],
  ] as const)('%s is not a step', async (url, method, status) => {
    const me = bearerOf(app, makeClinician(app.db, { credential_type: 'trainee' }));
    expect((await call(me, method, url, {})).statusCode).toBe(status);
  });

  it("refuses another clinician's chart as the first case, and other credentials", async () => {
    const me = bearerOf(app, makeClinician(app.db, { credential_type: 'trainee' }));
    const other = makeClinician(app.db);
    const theirs = app.db
      .prepare(
        "INSERT INTO patients (therapist_id, client_id, fields, created_at, updated_at) VALUES (?, 'X-1', '{}', '', '')",
      )
      .run(other).lastInsertRowid;
    expect((await call(me, 'PUT', '/onboarding/step/5', { created_patient_id: Number(theirs) })).statusCode).toBe(404);
    const licensed = bearerOf(app, other);
    expect((await call(licensed, 'GET', '/onboarding/state')).statusCode).toBe(403);
  });

  it('verifies a school email with a one-time link', async () => {
    const me = bearerOf(app, makeClinician(app.db, { credential_type: 'trainee' }));
    expect((await call(me, 'POST', '/onboarding/school-email/verify-send', {})).statusCode).toBe(400);
    const sent = await call(me, 'POST', '/onboarding/school-email/verify-send', { email: ' Me@School.test ' });
    expect(sent.json()).toEqual({ sent_to: 'Me@School.test' });
    const link = app.outbox.latestTo('me@school.test')?.link ?? '';
    const token = new URL(link).searchParams.get('token') ?? '';
    expect(
      (await app.inject({ method: 'GET', url: `/api/onboarding/school-email/confirm?token=${token}` })).statusCode,
    ).toBe(200);
    expect(
      (await app.inject({ method: 'GET', url: `/api/onboarding/school-email/confirm?token=${token}` })).statusCode,
    ).toBe(400);
    expect((await call(me, 'GET', '/onboarding/state')).json().data).toMatchObject({
      school_email: 'Me@School.test',
      school_email_verified: true,
    });
  });
});

describe('associate setup', () => {
  it('keeps the whole form per save and finishes into the home', async () => {
    const id = makeClinician(app.db, { credential_type: 'associate' });
    const me = bearerOf(app, id);
    const form = {
      practice_setting: 'Group practice',
      dashboard_focus: ['Notes', 'Outcomes'],
      licensure_target_date: '2027-06-30',
    };
    expect((await call(me, 'PUT', '/onboarding/associate/step/2', form)).json()).toEqual({ step: 2 });
    expect(
      (await call(me, 'PUT', '/onboarding/associate/step/3', { ...form, practice_setting: 'Spaceship' })).statusCode,
    ).toBe(400);
    expect(
      (await call(me, 'PUT', '/onboarding/associate/step/3', { ...form, licensure_target_date: '2027-02-30' }))
        .statusCode,
    ).toBe(400);
    expect((await call(me, 'GET', '/auth/me')).json().associate_onboarded_at).toBeNull();
    await call(me, 'POST', '/onboarding/associate/complete', form);
    expect((await call(me, 'GET', '/auth/me')).json().associate_onboarded_at).toEqual(expect.any(String));
    const home = (await call(me, 'GET', '/associate/dashboard')).json();
    expect(home.readiness).toMatchObject({
      associate_practice_setting: 'Group practice',
      dashboard_focus: ['Notes', 'Outcomes'],
    });
  });
});

describe('summaries', () => {
  it('answer every home for a clinician with nothing yet', async () => {
    const me = bearerOf(app, makeClinician(app.db, { credential_type: 'associate' }));
    for (const url of [
      '/stats',
      '/readiness',
      '/licensed/dashboard',
      '/associate/dashboard',
      '/agent/trainee/daily-brief',
      '/patients/birthdays?days=14',
    ]) {
      expect((await call(me, 'GET', url)).statusCode, url).toBe(200);
    }
    expect((await call(me, 'GET', '/agent/trainee/daily-brief')).json()).toEqual({ markdown: null });
    expect((await call(me, 'GET', '/patients/birthdays?days=abc')).statusCode).toBe(400);
    expect((await app.inject({ method: 'GET', url: '/api/stats' })).statusCode).toBe(401);
  });
});
