import { afterEach, describe, expect, it, vi } from 'vitest';
import { empty, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { BrowserSignInError, runBrowserSignIn, type BrowserSignInState } from './browserSignIn';

const LENA = { id: 7, email: 'lena@example.org', full_name: 'Lena Ortiz', credential_type: 'licensed' };
const EXPIRED = 'That browser sign-in expired. Start again from Nuvo Desktop.';
const T0 = Date.parse('2026-03-01T10:00:00Z');

afterEach(() => {
  vi.restoreAllMocks();
  resetPlatform();
});

const ticket = (fields: Record<string, unknown> = {}) =>
  json({ code: 'c/1', approve_url: 'http://127.0.0.1:8787/desktop-login?code=c%2F1', expires_at: '2026-03-01T10:00:10Z', ...fields });

/** Runs the flow on a fake clock: each wait moves time on by the interval asked for. */
function run(script: Parameters<typeof installFakeService>[0], provider: 'google' | null = null) {
  const service = installFakeService(script);
  let clock = T0;
  const waits: number[] = [];
  const states: BrowserSignInState[] = [];
  const opened: string[] = [];
  const result = runBrowserSignIn(provider, {
    fetch: (input, init) => fetch(input, init),
    openExternal: async (address) => opened.push(address),
    sleep: async (ms) => {
      waits.push(ms);
      clock += ms;
    },
    now: () => clock,
    onState: (state) => states.push(state),
  });
  return { service, result, waits, states, opened };
}

describe('desktop browser sign-in', () => {
  it('opens the approval page, polls at the interval, and returns the approved session', async () => {
    const flow = run(
      {
        'POST /auth/desktop-login/start': ticket({ interval_ms: 1500 }),
        'GET /auth/desktop-login/status': [
          empty(404),
          json({ status: 'pending' }),
          // Approved but without the clinician record: not done yet.
          json({ status: 'approved', token: 'tok' }),
          json({ status: 'approved', token: 'tok', therapist: LENA }),
        ],
      },
      'google',
    );
    await expect(flow.result).resolves.toEqual({ token: 'tok', therapist: LENA });
    expect(flow.opened).toEqual(['http://127.0.0.1:8787/desktop-login?code=c%2F1']);
    expect(flow.states).toEqual(['opening', 'waiting']);
    expect(flow.waits).toEqual([1500, 1500, 1500, 1500]);
    const start = flow.service.callsTo('POST', '/auth/desktop-login/start')[0];
    expect(start?.body).toEqual({ source: 'desktop', provider_hint: 'google' });
    expect(start?.credentials).toBe('omit');
    expect(start?.headers.get('Content-Type')).toBe('application/json');
    const poll = flow.service.callsTo('GET', '/auth/desktop-login/status')[0];
    expect(poll?.path).toBe('/auth/desktop-login/status?code=c%2F1');
    expect(poll?.credentials).toBe('omit');
    expect(poll?.headers.get('Authorization')).toBeNull();
  });

  it('passes on a refresh token when the service hands one over', async () => {
    const flow = run({
      'POST /auth/desktop-login/start': ticket({}),
      'GET /auth/desktop-login/status': [json({ status: 'approved', token: 'tok', refresh_token: 'ref', therapist: LENA })],
    });
    await expect(flow.result).resolves.toEqual({ token: 'tok', therapist: LENA, refreshToken: 'ref' });
  });

  it.each<[string, Record<string, unknown>, Response | Error | null, string, number]>([
    // name, ticket fields, status answer (null: never asked), message, polls
    ['a ticket without "expires_at" fails at once', { expires_at: undefined }, null, EXPIRED, 0],
    ['an unreadable "expires_at" fails at once', { expires_at: 'soon' }, null, EXPIRED, 0],
    ['410 is the expired message', {}, empty(410), EXPIRED, 1],
    ['"consumed" is the expired message', {}, json({ status: 'consumed' }), EXPIRED, 1],
    ['"expired" is the expired message', {}, json({ status: 'expired' }), EXPIRED, 1],
    ['another refusal shows its error', {}, json({ error: 'Slow down.' }, 429), 'Slow down.', 1],
    ['another refusal without one shows the fallback', {}, empty(500), 'Could not check browser sign-in.', 1],
    ['waiting past the deadline expires (interval 2000 when absent)', {}, json({ status: 'pending' }), EXPIRED, 5],
    ['approved without a clinician record keeps waiting until expiry', {}, json({ status: 'approved', token: 't' }), EXPIRED, 5],
  ])('%s', async (_name, fields, answer, message, polls) => {
    const flow = run({
      'POST /auth/desktop-login/start': ticket(fields),
      ...(answer ? { 'GET /auth/desktop-login/status': answer } : {}),
    });
    await expect(flow.result).rejects.toThrow(new BrowserSignInError(message));
    expect(flow.service.callsTo('GET', '/auth/desktop-login/status')).toHaveLength(polls);
  });

  it.each<[string, Response, string]>([
    ['its error', json({ error: 'Desktop sign-in is paused.' }, 503), 'Desktop sign-in is paused.'],
    ['the fallback for a body that does not parse', new Response('<html>', { status: 502 }), 'Could not start browser sign-in.'],
  ])('a refused start shows %s and opens nothing', async (_name, answer, message) => {
    const flow = run({ 'POST /auth/desktop-login/start': answer });
    await expect(flow.result).rejects.toThrow(message);
    expect(flow.opened).toEqual([]);
  });

  it('a network failure while polling ends the flow', async () => {
    const flow = run({
      'POST /auth/desktop-login/start': ticket(),
      'GET /auth/desktop-login/status': new TypeError('Failed to fetch'),
    });
    await expect(flow.result).rejects.toThrow('Failed to fetch');
  });
});
