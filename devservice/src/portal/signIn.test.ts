import { describe, expect, it } from 'vitest';
import { DESKTOP, bearerFor, call as callOn, makePatient, testServer } from '../testing.js';
import { normalizeCode } from './tokens.js';

const server = testServer({ demo: true });
const call = (headers: Record<string, string>, method: 'GET' | 'POST', url: string, payload?: object) =>
  server.call(headers, method, url, payload);
const clinician = () => bearerFor(server.app, 'licensed@demo.nuvo.test');

async function invite(patientEmail = 'jordan@example.test') {
  const lena = await clinician();
  const therapistId = server.app.db
    .prepare("SELECT id FROM therapists WHERE email = 'licensed@demo.nuvo.test'")
    .pluck()
    .get() as number;
  const patient = makePatient(server.app.db, therapistId, { display_name: 'Jordan Reyes', email: patientEmail });
  const made = await call(lena, 'POST', '/client-invites', { patient_id: patient.id });
  expect(made.statusCode).toBe(200);
  const body = made.json() as { invite: { code: string; id: number }; link_token: string };
  return { lena, patient, code: body.invite.code, token: body.link_token, id: body.invite.id };
}

const accept = (payload: object) =>
  call(DESKTOP, 'POST', '/client-auth/accept-invite', {
    password: 'a-long-passphrase',
    accepted_terms: true,
    ...payload,
  });

describe('invite codes', () => {
  it.each([
    ['nuvo nuvo ab12-cd34', 'AB12CD34'],
    ['ab1', 'AB1'],
    ['NUVO-ZZZZ-9999-EXTRA', 'ZZZZ9999'],
  ])('%s reads as %s', (typed, expected) => expect(normalizeCode(typed)).toBe(expected));

  it('keeps only digests: neither the code nor the link token is in the database', async () => {
    const { code, token } = await invite();
    const dump = JSON.stringify(server.app.db.prepare('SELECT * FROM client_portal_invites').all());
    expect(code).toMatch(/^NUVO-[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    expect(dump).not.toContain(code.slice(5, 9) + code.slice(10));
    expect(dump).not.toContain(token);
  });

  it.each([
    ['the link token', (i: { token: string }) => ({ token: i.token })],
    ['the typed code', (i: { code: string }) => ({ code: i.code.toLowerCase().replace(/-/g, ' ') })],
  ])('%s opens the chart once; a second use says it was used', async (_name, secret) => {
    const made = await invite();
    const first = await accept({ ...secret(made), display_name: 'Jordan' });
    expect(first.statusCode, first.body).toBe(200);
    const session = { ...DESKTOP, authorization: `Bearer ${first.json().token as string}` };
    expect((await call(session, 'GET', '/client-portal/assessments')).statusCode).toBe(200);
    const again = await accept(secret(made));
    expect(again.statusCode).toBe(410);
    expect(again.json().error).toMatch(/already been used or has expired/);
  });

  it('refuses an expired or revoked invite, and a trainee cannot make one', async () => {
    const made = await invite();
    server.app.db.prepare("UPDATE client_portal_invites SET expires_at = '2000-01-01T00:00:00.000Z'").run();
    expect((await accept({ token: made.token })).statusCode).toBe(410);
    const fresh = await invite('other@example.test');
    expect((await call(fresh.lena, 'DELETE' as 'POST', `/client-invites/${fresh.id}`)).statusCode).toBe(200);
    expect((await accept({ code: fresh.code })).statusCode).toBe(410);
    const trainee = await bearerFor(server.app, 'trainee@demo.nuvo.test');
    const refused = await call(trainee, 'POST', '/client-invites', { patient_id: fresh.patient.id });
    expect(refused.json().error).toMatch(/limited to associate and licensed/);
  });
});

describe('magic links and password resets', () => {
  async function portalAccount() {
    const made = await invite();
    await accept({ token: made.token });
    return made;
  }
  const linkIn = (to: string) => new URL(String(server.app.outbox.latestTo(to)?.link)).searchParams.get('token') ?? '';

  it('a magic link signs in once; the second use and a lapsed link get the sentence', async () => {
    const { lena, patient } = await portalAccount();
    expect((await call(lena, 'POST', `/patients/${patient.id}/client-portal/magic-link`)).statusCode).toBe(200);
    const token = linkIn('jordan@example.test');
    const stored = JSON.stringify(server.app.db.prepare('SELECT * FROM client_portal_links').all());
    expect(stored).not.toContain(token);
    expect((await call(DESKTOP, 'POST', '/client-auth/magic-link/verify', { token })).json()).toHaveProperty('token');
    const twice = await call(DESKTOP, 'POST', '/client-auth/magic-link/verify', { token });
    expect(twice.statusCode).toBe(410);
    expect(twice.json().error).toMatch(/invalid or expired/);
    await call(DESKTOP, 'POST', '/client-auth/magic-link/request', { email: 'jordan@example.test' });
    const lapsed = linkIn('jordan@example.test');
    server.app.db.prepare('UPDATE client_portal_links SET expires_at = ?').run(Date.now() - 1);
    expect((await call(DESKTOP, 'POST', '/client-auth/magic-link/verify', { token: lapsed })).statusCode).toBe(410);
  });

  it('a reset link changes the password once and ends the old sessions', async () => {
    await portalAccount();
    const login = (password: string) =>
      call(DESKTOP, 'POST', '/client-auth/login', { email: 'jordan@example.test', password });
    const before = (await login('a-long-passphrase')).json().token as string;
    await call(DESKTOP, 'POST', '/client-auth/forgot-password', { email: 'jordan@example.test' });
    const token = linkIn('jordan@example.test');
    const reset = (password: string) => call(DESKTOP, 'POST', '/client-auth/reset-password', { token, password });
    expect((await reset('another-passphrase')).statusCode).toBe(200);
    expect((await reset('third-passphrase')).statusCode).toBe(410);
    expect((await login('another-passphrase')).statusCode).toBe(200);
    const old = { ...DESKTOP, authorization: `Bearer ${before}` };
    expect((await call(old, 'GET', '/client-auth/me')).statusCode).toBe(401);
  });

  it('an unknown email is answered as a known one, and a flood of requests is cut off with no mail', async () => {
    const sent = () => server.app.outbox.messages.length;
    const start = sent();
    const answers = [];
    for (let i = 0; i < 8; i += 1) {
      answers.push(
        (await callOn(server.app, DESKTOP, 'POST', '/client-auth/forgot-password', { email: 'nobody@example.test' }))
          .statusCode,
      );
    }
    expect(answers.slice(0, 5)).toEqual([200, 200, 200, 200, 200]);
    expect(answers.slice(5)).toEqual([429, 429, 429]);
    expect(sent()).toBe(start);
  });
});
