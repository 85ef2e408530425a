import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { cookieFor, SAME_ORIGIN, testConfig } from '../testing.js';
import { TICKET_EXPIRED, TICKET_USED } from './routes.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

const DESKTOP = { origin: 'nuvo://localhost' };

/** The browser's own session: the cookie a same-origin sign-in sets. */
const browserCookie = (email = 'licensed@demo.nuvo.test') => cookieFor(app, email);

async function start(payload: object = { source: 'desktop' }) {
  const response = await app.inject({
    method: 'POST',
    url: '/api/auth/desktop-login/start',
    headers: DESKTOP,
    payload,
  });
  return {
    response,
    ticket: response.json() as { code: string; approve_url: string; expires_at: string; interval_ms: number },
  };
}

const status = (code: string) =>
  app.inject({
    method: 'GET',
    url: `/api/auth/desktop-login/status?code=${encodeURIComponent(code)}`,
    headers: DESKTOP,
  });

const approve = (code: string, cookie: string) =>
  app.inject({
    method: 'POST',
    url: '/api/auth/desktop-login/approve',
    headers: { ...SAME_ORIGIN, cookie },
    payload: { code },
  });

describe('desktop sign-in tickets', () => {
  it('starts, waits, is approved by a signed-in browser and hands over one session, once', async () => {
    const { response, ticket } = await start({ source: 'desktop', provider_hint: 'google' });
    expect(response.statusCode).toBe(200);
    const approveUrl = new URL(ticket.approve_url);
    expect(approveUrl.pathname).toBe('/desktop-login');
    expect(approveUrl.searchParams.get('code')).toBe(ticket.code);
    expect(approveUrl.searchParams.get('provider')).toBe('google');
    expect(ticket.interval_ms).toBe(2000);
    expect(Date.parse(ticket.expires_at) - Date.now()).toBeGreaterThan(9 * 60 * 1000);

    expect((await status(ticket.code)).json()).toEqual({ status: 'pending' });

    const cookie = await browserCookie();
    expect((await approve(ticket.code, cookie)).json()).toEqual({ ok: true });
    // A second approval is refused with a sentence the page shows.
    const again = await approve(ticket.code, cookie);
    expect(again.statusCode).toBe(409);
    expect(again.json().error).toBe(TICKET_USED);

    const approved = (await status(ticket.code)).json();
    expect(approved.status).toBe('approved');
    expect(approved.therapist.email).toBe('licensed@demo.nuvo.test');
    expect(typeof approved.refresh_token).toBe('string');
    const me = await app.inject({
      method: 'GET',
      url: '/api/auth/me',
      headers: { ...DESKTOP, authorization: `Bearer ${approved.token}` },
    });
    expect(me.json().email).toBe('licensed@demo.nuvo.test');

    const afterwards = await status(ticket.code);
    expect(afterwards.statusCode).toBe(410);
    expect(afterwards.json()).toEqual({ status: 'consumed', error: TICKET_EXPIRED });
  });

  it('expires: neither approved nor handed over after its end', async () => {
    const { ticket } = await start();
    app.db.prepare('UPDATE desktop_login_tickets SET expires_at = ?').run(Date.now() - 1);
    const answer = await status(ticket.code);
    expect(answer.statusCode).toBe(410);
    expect(answer.json().status).toBe('expired');
    expect((await approve(ticket.code, await browserCookie())).statusCode).toBe(410);
  });

  it.each([
    ['an unknown code', 'no-such-code', 404],
    ['an empty code', '', 404],
  ])('status of %s is 404 (the desktop keeps waiting)', async (_name, code, expected) => {
    expect((await status(code)).statusCode).toBe(expected);
  });

  it('approval needs a signed-in browser, and a real ticket', async () => {
    const { ticket } = await start();
    expect((await approve(ticket.code, '')).statusCode).toBe(401);
    expect((await approve('made-up', await browserCookie())).statusCode).toBe(404);
    // Another site cannot approve with the browser's cookie.
    const forged = await app.inject({
      method: 'POST',
      url: '/api/auth/desktop-login/approve',
      headers: { cookie: await browserCookie(), origin: 'https://evil.example' },
      payload: { code: ticket.code },
    });
    expect(forged.statusCode).toBe(403);
    expect((await status(ticket.code)).json()).toEqual({ status: 'pending' });
  });

  it.each([
    [{ source: 'web' }, 'The source must be "desktop".'],
    [{ source: 'desktop', provider_hint: 'facebook' }, 'The provider hint must be google or apple.'],
  ])('start refuses %j', async (payload, message) => {
    const { response } = await start(payload);
    expect(response.statusCode).toBe(400);
    expect(response.json().error).toBe(message);
  });

  it('stores only a digest of the code', async () => {
    const { ticket } = await start();
    const stored = app.db.prepare('SELECT code_hash FROM desktop_login_tickets').pluck().all() as string[];
    expect(stored).toHaveLength(1);
    expect(stored[0]).not.toContain(ticket.code);
  });
});
