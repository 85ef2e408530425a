import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import { buildServer } from '../server.js';
import { testConfig } from '../testing.js';
import { CURRENT_LEGAL_DOCUMENTS } from './store.js';

let app: FastifyInstance;
afterEach(() => app.close());

const DESKTOP = { origin: 'nuvo://localhost' };

async function newClinician(): Promise<Record<string, string>> {
  const email = `new-${Math.random().toString(36).slice(2)}@example.org`;
  app.db
    .prepare(
      `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, email_verified_at, created_at)
       VALUES (?, (SELECT password_hash FROM therapists LIMIT 1), 'New', 'Person', 'licensed', 'now', 'now')`,
    )
    .run(email);
  const login = await app.inject({
    method: 'POST',
    url: '/api/auth/login',
    headers: DESKTOP,
    payload: { email, password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword },
  });
  return { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
}

describe('legal documents', () => {
  it('a new clinician needs every current document until each is accepted', async () => {
    app = buildServer(testConfig({ demo: true }));
    const headers = await newClinician();
    const current = await app.inject({ method: 'GET', url: '/api/legal/current', headers });
    expect(current.json()).toEqual({ documents: CURRENT_LEGAL_DOCUMENTS, needs: ['terms', 'privacy', 'baa'] });

    const accept = (payload: object) => app.inject({ method: 'POST', url: '/api/legal/accept', headers, payload });
    expect((await accept({ doc_kind: 'terms', doc_version: '2026-01' })).json()).toEqual({
      ok: true,
      needs: ['privacy', 'baa'],
    });
    // Accepting twice is harmless.
    expect((await accept({ doc_kind: 'terms', doc_version: '2026-01' })).json().needs).toEqual(['privacy', 'baa']);
    await accept({ doc_kind: 'privacy', doc_version: '2026-01' });
    await accept({ doc_kind: 'baa', doc_version: '2026-01' });
    expect((await app.inject({ method: 'GET', url: '/api/legal/current', headers })).json().needs).toEqual([]);
  });

  it.each([
    [
      { doc_kind: 'terms', doc_version: '2019-01' },
      409,
      'The Terms of Service has changed. Reload to read the current version.',
    ],
    [{ doc_kind: 'cookies', doc_version: '2026-01' }, 400, 'There is no such document.'],
    [{ doc_kind: 'terms' }, 400, 'Say which document and version you accept.'],
    [{ doc_kind: 7, doc_version: '2026-01' }, 400, '"doc_kind" must be text.'],
  ])('refuses %j', async (payload, status, error) => {
    app = buildServer(testConfig({ demo: true }));
    const headers = await newClinician();
    const answer = await app.inject({ method: 'POST', url: '/api/legal/accept', headers, payload });
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toBe(error);
  });

  it('demo clinicians have accepted already, and nobody is served without a session', async () => {
    app = buildServer(testConfig({ demo: true }));
    const login = await app.inject({
      method: 'POST',
      url: '/api/auth/login',
      headers: DESKTOP,
      payload: { email: 'licensed@demo.nuvo.test', password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword },
    });
    const headers = { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
    expect((await app.inject({ method: 'GET', url: '/api/legal/current', headers })).json().needs).toEqual([]);
    expect((await app.inject({ method: 'GET', url: '/api/legal/current', headers: DESKTOP })).statusCode).toBe(401);
  });
});
