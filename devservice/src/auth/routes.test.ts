import type { FastifyInstance, InjectOptions, LightMyRequestResponse } from 'fastify';
import { request as httpRequest } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Secret, TOTP } from 'otpauth';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_DEMO_ACCOUNTS, type Config } from '../config.js';
import { buildServer } from '../server.js';
import { bearerFor, cookieFor, testConfig } from '../testing.js';
import { REFRESH_REUSE_GRACE_MS } from './sessions.js';
import { DEFAULT_SIGNIN_LIMITS } from '../rateLimit.js';

let app: FastifyInstance;
afterEach(async () => {
  vi.useRealTimers();
  await app.close();
});

const DESKTOP = { origin: 'nuvo://localhost' };
const PASSWORD = DEFAULT_DEMO_ACCOUNTS.clinicianPassword;

function start(overrides: Partial<Config> = {}, logLines?: string[]): FastifyInstance {
  app = buildServer(
    testConfig({ demo: true, ...overrides, ...(logLines ? { logLevel: 'info' } : {}) }),
    logLines ? { logStream: { write: (line) => void logLines.push(line) } } : {},
  );
  return app;
}

function post(url: string, payload: object, headers: Record<string, string> = {}) {
  return app.inject({ method: 'POST', url: `/api${url}`, payload, headers });
}

/** A browser tab: keeps the cookies the service sets and sends them back, like the real thing. */
class CookieJar {
  private cookies = new Map<string, { value: string; path: string }>();
  take(response: LightMyRequestResponse): LightMyRequestResponse {
    for (const c of response.cookies as {
      name: string;
      value: string;
      path?: string;
      maxAge?: number;
      expires?: Date;
    }[]) {
      const gone = c.value === '' || (c.expires !== undefined && c.expires.getTime() < Date.now());
      if (gone) this.cookies.delete(c.name);
      else this.cookies.set(c.name, { value: c.value, path: c.path ?? '/' });
    }
    return response;
  }
  header(url: string): string {
    return [...this.cookies]
      .filter(([, c]) => url.startsWith(c.path))
      .map(([name, c]) => `${name}=${c.value}`)
      .join('; ');
  }
  async send(options: InjectOptions & { url: string }): Promise<LightMyRequestResponse> {
    const cookie = this.header(options.url);
    // A browser names the page's origin on every write.
    const origin = options.method === 'GET' ? {} : { origin: 'http://localhost:80' };
    const headers = { ...origin, ...(options.headers as Record<string, string>), ...(cookie ? { cookie } : {}) };
    return this.take(await app.inject({ ...options, headers }));
  }
  get(name: string) {
    return this.cookies.get(name)?.value;
  }
}

const registration = {
  first_name: ' Rosa ',
  last_name: ' Marin ',
  email: 'Rosa@Example.org',
  password: 'correct horse',
  credential_type: 'associate',
  credential_number: 'AMFT 123',
  discipline: 'mft',
  practice_state: 'CA',
  regulatory_board: 'California Board of Behavioral Sciences',
  preferred_timezone: 'America/Los_Angeles',
};

function linkToken(link: string | undefined): string {
  return new URL(link ?? '').searchParams.get('token') ?? '';
}

describe('clinician sign-up and email verification', () => {
  it('registers, refuses sign-in until verified, then verifies into a cookie session', async () => {
    start();
    const created = await post('/auth/register', registration);
    expect(created.statusCode).toBe(201);
    expect(created.json()).toEqual({ ok: true, email: 'rosa@example.org' });

    const refused = await post('/auth/login', { email: 'rosa@example.org', password: 'correct horse' });
    expect(refused.statusCode).toBe(403);
    expect(refused.json()).toEqual({ error: 'Please verify your email before signing in.', code: 'EMAIL_UNVERIFIED' });

    const mail = app.outbox.latestTo('rosa@example.org');
    expect(mail?.subject).toBe('Verify your Nuvo email');
    const jar = new CookieJar();
    const verified = await jar.send({
      method: 'POST',
      url: '/api/auth/verify-email',
      payload: { token: linkToken(mail?.link) },
    });
    expect(verified.statusCode).toBe(200);
    // A browser tab never sees the tokens: they live in HttpOnly cookies.
    expect(verified.json()).not.toHaveProperty('token');
    expect(verified.json().therapist).toMatchObject({
      full_name: 'Rosa Marin',
      credential_type: 'associate',
      email_verified: true,
    });
    expect(verified.headers['set-cookie']).toEqual(
      expect.arrayContaining([expect.stringMatching(/^nuvo_session=.+HttpOnly; SameSite=Strict/)]),
    );

    const me = await jar.send({ method: 'GET', url: '/api/auth/me' });
    expect(me.json()).toMatchObject({ email: 'rosa@example.org', practice_state: 'CA', idle_timeout_minutes: 30 });
    expect(me.json()).not.toHaveProperty('password_hash');

    const again = await post('/auth/verify-email', { token: linkToken(mail?.link) });
    expect(again.statusCode).toBe(400);
    expect(again.json().error).toBe('This verification link is invalid or has expired.');
  });

  it.each<[string, object, number, string]>([
    ['no first name', { first_name: '  ' }, 400, 'First name is required.'],
    ['no last name', { last_name: '' }, 400, 'Last name is required.'],
    ['short password', { password: 'short' }, 400, 'Password must be at least 8 characters.'],
    [
      'licensed without a number',
      { credential_type: 'licensed', credential_number: '' },
      400,
      'License number is required for associate and licensed accounts.',
    ],
    ['unknown credential type', { credential_type: 'wizard' }, 400, 'Choose trainee, associate or licensed.'],
    ['bad email', { email: 'not-an-email' }, 400, 'Enter a valid email address.'],
    [
      'email of a demo account',
      { email: 'LICENSED@demo.nuvo.test' },
      409,
      'An account with this email already exists. Sign in instead.',
    ],
    ['a number where text belongs', { first_name: 5 }, 400, '"first_name" must be text.'],
  ])('refuses registration with %s', async (_name, change, status, error) => {
    start();
    const response = await post('/auth/register', { ...registration, ...change });
    expect(response.statusCode).toBe(status);
    expect(response.json().error).toBe(error);
  });

  it('takes a referral code once: the referrer is recorded and gets a fresh code; a spent code is refused', async () => {
    start();
    const referrer = await bearerFor(app, 'licensed@demo.nuvo.test');
    const settings = async () =>
      (await app.inject({ method: 'GET', url: '/api/settings', headers: referrer })).json().referral_code as string;
    const code = await settings();
    const accounts = () => app.db.prepare('SELECT COUNT(*) FROM therapists').pluck().get() as number;
    const before = accounts();

    const first = await post('/auth/register', { ...registration, referral_code: ` ${code.toLowerCase()} ` });
    expect(first.statusCode).toBe(201);
    const referredBy = app.db
      .prepare('SELECT r.email FROM therapists t JOIN therapists r ON r.id = t.referred_by WHERE t.email = ?')
      .pluck()
      .get('rosa@example.org');
    expect(referredBy).toBe('licensed@demo.nuvo.test');
    const fresh = await settings();
    expect(fresh).toMatch(/^NUVO-/);
    expect(fresh).not.toBe(code);

    for (const spent of [code, 'NUVO-NOPE99']) {
      const again = await post('/auth/register', { ...registration, email: 'other@example.org', referral_code: spent });
      expect(again.statusCode).toBe(400);
      expect(again.json().error).toBe('This referral code is not valid or has already been used.');
    }
    // A refused code leaves no half-made account behind.
    expect(accounts()).toBe(before + 1);
  });

  it('registers a trainee without a license number and resends verification only to unverified accounts', async () => {
    start();
    const created = await post('/auth/register', {
      ...registration,
      credential_type: 'trainee',
      credential_number: undefined,
    });
    expect(created.statusCode).toBe(201);
    const first = app.outbox.latestTo('rosa@example.org')?.link;
    expect((await post('/auth/resend-verification', { email: 'rosa@example.org' })).json()).toEqual({ ok: true });
    const second = app.outbox.latestTo('rosa@example.org')?.link;
    expect(second).not.toBe(first);
    // The newer link replaces the older one.
    expect((await post('/auth/verify-email', { token: linkToken(first) })).statusCode).toBe(400);
    const count = app.outbox.messages.length;
    expect((await post('/auth/resend-verification', { email: 'licensed@demo.nuvo.test' })).json()).toEqual({
      ok: true,
    });
    expect((await post('/auth/resend-verification', { email: 'nobody@example.org' })).json()).toEqual({ ok: true });
    expect(app.outbox.messages.length).toBe(count);
  });
});

describe('clinician sessions in token mode (desktop host)', () => {
  async function signIn() {
    const response = await post('/auth/login', { email: 'licensed@demo.nuvo.test', password: PASSWORD }, DESKTOP);
    expect(response.statusCode).toBe(200);
    expect(response.headers['set-cookie']).toBeUndefined();
    return response.json() as { token: string; refresh_token: string; therapist: Record<string, unknown> };
  }
  const me = (token: string) =>
    app.inject({ method: 'GET', url: '/api/auth/me', headers: { ...DESKTOP, authorization: `Bearer ${token}` } });
  const refresh = (refreshToken: string) => post('/auth/refresh', {}, { ...DESKTOP, 'x-refresh-token': refreshToken });

  it('signs in with tokens in the body and refuses wrong passwords alike for known and unknown emails', async () => {
    start();
    const session = await signIn();
    expect(session.therapist).toMatchObject({ email: 'licensed@demo.nuvo.test', credential_type: 'licensed' });
    expect((await me(session.token)).statusCode).toBe(200);
    for (const email of ['licensed@demo.nuvo.test', 'nobody@demo.nuvo.test']) {
      const refused = await post('/auth/login', { email, password: 'wrong password' }, DESKTOP);
      expect(refused.statusCode).toBe(401);
      expect(refused.json()).toEqual({ error: 'Invalid email or password.' });
    }
  });

  it('expires the access token, rotates the refresh token, and ends the session when an old one comes back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    start({ accessTtlSeconds: 5 });
    const session = await signIn();
    vi.setSystemTime(Date.now() + 6000);
    const expired = await me(session.token);
    expect(expired.statusCode).toBe(401);
    expect(expired.json()).toEqual({ error: 'Your session has ended. Please sign in again.' });

    const renewed = await refresh(session.refresh_token);
    expect(renewed.statusCode).toBe(200);
    const pair = renewed.json() as { token: string; refresh_token: string };
    expect(pair.refresh_token).not.toBe(session.refresh_token);
    expect((await me(pair.token)).statusCode).toBe(200);

    // The first refresh token was spent; presenting it again after the grace means a copy is about.
    vi.setSystemTime(Date.now() + REFRESH_REUSE_GRACE_MS + 1);
    expect((await refresh(session.refresh_token)).statusCode).toBe(401);
    expect((await me(pair.token)).statusCode).toBe(401);
    expect((await refresh(pair.refresh_token)).statusCode).toBe(401);
  });

  it('renews a session whose page lost the answer to its refresh, but only just after, and never after sign-out', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    start();
    const session = await signIn();
    const first = await refresh(session.refresh_token);
    expect(first.statusCode).toBe(200);
    // The page reloaded before it stored the new pair and comes back with the old token: it
    // gets that same pair again, not a second one.
    const again = await refresh(session.refresh_token);
    expect(again.statusCode).toBe(200);
    const pair = again.json() as { token: string; refresh_token: string };
    expect(pair).toEqual(first.json());
    expect((await me(pair.token)).statusCode).toBe(200);

    await post('/auth/logout', {}, { ...DESKTOP, authorization: `Bearer ${pair.token}` });
    expect((await refresh(session.refresh_token)).statusCode).toBe(401);
  });

  it('gives twenty copies of one refresh token racing each other one and the same new pair', async () => {
    start();
    const session = await signIn();
    const answers = await Promise.all(Array.from({ length: 20 }, () => refresh(session.refresh_token)));
    expect(answers.map((a) => a.statusCode)).toEqual(Array(20).fill(200));
    const pairs = new Set(answers.map((a) => JSON.stringify(a.json())));
    expect(pairs.size).toBe(1);
    const live = app.db
      .prepare("SELECT COUNT(*) AS n FROM auth_tokens WHERE kind = 'refresh' AND revoked_at IS NULL")
      .get() as { n: number };
    expect(live.n).toBe(1);
  });

  it('signs out: the tokens stop working', async () => {
    start();
    const session = await signIn();
    const out = await post('/auth/logout', {}, { ...DESKTOP, authorization: `Bearer ${session.token}` });
    expect(out.json()).toEqual({ ok: true });
    expect((await me(session.token)).statusCode).toBe(401);
    expect((await refresh(session.refresh_token)).statusCode).toBe(401);
  });

  it('refuses a refresh with no token and a token of another realm', async () => {
    start();
    const session = await signIn();
    expect((await post('/auth/refresh', {}, DESKTOP)).statusCode).toBe(401);
    expect(
      (await post('/client-auth/refresh', {}, { ...DESKTOP, 'x-refresh-token': session.refresh_token })).statusCode,
    ).toBe(401);
    expect(
      (
        await app.inject({
          method: 'GET',
          url: '/api/auth/admin-me',
          headers: { authorization: `Bearer ${session.token}` },
        })
      ).statusCode,
    ).toBe(401);
  });
});

describe('two-step sign-in', () => {
  const code = (offsetSeconds = 0) =>
    new TOTP({ secret: Secret.fromBase32(DEFAULT_DEMO_ACCOUNTS.totpSecret) }).generate({
      timestamp: Date.now() + offsetSeconds * 1000,
    });

  async function firstStep(): Promise<string> {
    const response = await post('/auth/login', { email: 'twostep@demo.nuvo.test', password: PASSWORD }, DESKTOP);
    expect(response.json()).toEqual({ requires_mfa: true, mfa_token: expect.any(String) });
    return response.json().mfa_token as string;
  }
  const verify = (mfaToken: string, input: string) =>
    post('/auth/mfa/login-verify', { mfa_token: mfaToken, token_or_backup_code: input }, DESKTOP);

  it('accepts an authenticator code once: not twice per attempt, nor again in a new attempt', async () => {
    start();
    const mfaToken = await firstStep();
    const done = await verify(mfaToken, code());
    expect(done.statusCode).toBe(200);
    expect(done.json()).toMatchObject({ token: expect.any(String), therapist: { mfa_enabled: true } });
    expect((await verify(mfaToken, code())).json()).toEqual({
      error: 'This sign-in attempt has expired. Please sign in again.',
    });
    const replayed = await verify(await firstStep(), code());
    expect(replayed.json()).toEqual({ error: 'That code did not match. Try again.' });
  });

  it('allows for a phone clock one step off', async () => {
    start();
    expect((await verify(await firstStep(), code(-30))).statusCode).toBe(200);
    expect((await verify(await firstStep(), code(-90))).statusCode).toBe(400);
  });

  it('accepts each backup code once, in either case and without the dash', async () => {
    start();
    expect((await verify(await firstStep(), 'nuvo0001')).statusCode).toBe(200);
    const reused = await verify(await firstStep(), 'NUVO-0001');
    expect(reused.statusCode).toBe(400);
    expect(reused.json()).toEqual({ error: 'That code did not match. Try again.' });
  });

  it('gives up on an attempt after five wrong codes', async () => {
    start({ signInLimits: { ...DEFAULT_SIGNIN_LIMITS, twoStepFreeFailures: 10, twoStepLockoutFailures: 20 } });
    const mfaToken = await firstStep();
    for (let i = 0; i < 5; i += 1) expect((await verify(mfaToken, '000000')).statusCode).toBe(400);
    expect((await verify(mfaToken, code())).statusCode).toBe(401);
  });
});

describe('sign-in throttling', () => {
  const code = () => new TOTP({ secret: Secret.fromBase32(DEFAULT_DEMO_ACCOUNTS.totpSecret) }).generate();
  const firstStep = async () =>
    (await post('/auth/login', { email: 'twostep@demo.nuvo.test', password: PASSWORD }, DESKTOP)).json()
      .mfa_token as string;
  const verify = (mfaToken: string, input: string) =>
    post('/auth/mfa/login-verify', { mfa_token: mfaToken, token_or_backup_code: input }, DESKTOP);
  const later = (ms: number) => vi.setSystemTime(Date.now() + ms);

  // Many password hashes in one test: a loaded machine needs more than the default time.
  it('counts wrong second-step codes across attempts: growing waits, then a lockout a password reset clears', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    start();
    const lockout = String(DEFAULT_SIGNIN_LIMITS.twoStepLockoutMs / 1000);
    const waits: string[] = [];
    let mfaToken = await firstStep();
    let usedOnToken = 0;
    while (waits.at(-1) !== lockout && waits.length < 20) {
      // A fresh attempt changes nothing: the count belongs to the account, not the attempt.
      if (usedOnToken === 5) [mfaToken, usedOnToken] = [await firstStep(), 0];
      const answer = await verify(mfaToken, '000000');
      if (answer.statusCode === 429) {
        waits.push(answer.headers['retry-after'] as string);
        if (waits.at(-1) !== lockout) later(Number(waits.at(-1)) * 1000);
      } else {
        expect(answer.statusCode).toBe(400);
        usedOnToken += 1;
      }
    }
    expect(waits).toEqual(['1', '2', '4', '8', '16', '32', lockout]);

    // Locked: even the right code waits.
    const locked = await verify(await firstStep(), code());
    expect(locked.statusCode).toBe(429);
    expect(locked.json()).toEqual({
      error: 'Too many wrong codes. Try again in 15 minutes, or reset your password to sign in now.',
    });

    await post('/auth/forgot-password', { email: 'twostep@demo.nuvo.test' });
    const token = linkToken(app.outbox.latestTo('twostep@demo.nuvo.test')?.link);
    await post('/auth/reset-password', { token, password: 'a brand new one' });
    const mfa = (
      await post('/auth/login', { email: 'twostep@demo.nuvo.test', password: 'a brand new one' }, DESKTOP)
    ).json().mfa_token as string;
    expect((await verify(mfa, code())).statusCode).toBe(200);
  }, 20_000);

  it.each([
    ['clinician', '/auth/login', 'licensed@demo.nuvo.test', PASSWORD],
    ['administrator', '/auth/admin-login', 'admin@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.adminPassword],
    ['client', '/client-auth/login', 'client@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.clientPassword],
  ])(
    'slows wrong %s passwords per account, known or not, and lets the right one in after the wait',
    async (_realm, url, known, rightPassword) => {
      vi.useFakeTimers({ toFake: ['Date'] });
      start({ signInLimits: { ...DEFAULT_SIGNIN_LIMITS, accountFreeFailures: 1 } });
      for (const address of [known, 'nobody@demo.nuvo.test']) {
        const answers = [];
        for (let i = 0; i < 3; i += 1) answers.push(await post(url, { email: address, password: 'wrong guess' }));
        expect(answers.map((a) => a.statusCode)).toEqual([401, 401, 429]);
        const refused = answers[2];
        expect(refused?.json()).toEqual({ error: 'Too many sign-in attempts. Try again in 1 second.' });
        expect(refused?.headers['retry-after']).toBe('1');
      }
      // The wait holds for the right password too, then it works.
      expect((await post(url, { email: known, password: rightPassword })).statusCode).toBe(429);
      later(1000);
      expect((await post(url, { email: known, password: rightPassword })).statusCode).toBe(200);
      // The success forgives the account's earlier mistakes: the free one is free again.
      expect((await post(url, { email: known, password: 'wrong guess' })).statusCode).toBe(401);
      expect((await post(url, { email: known, password: 'wrong guess' })).statusCode).toBe(401);
      expect((await post(url, { email: known, password: 'wrong guess' })).statusCode).toBe(429);
    },
  );

  it('checks no more wrong passwords than the allowance when many arrive at once', async () => {
    start();
    const free = DEFAULT_SIGNIN_LIMITS.accountFreeFailures;
    const answers = await Promise.all(
      Array.from({ length: 60 }, () =>
        post('/auth/login', { email: 'licensed@demo.nuvo.test', password: 'wrong guess' }),
      ),
    );
    const statuses = answers.map((a) => a.statusCode);
    // The attempt that crosses the allowance is still heard (as one after another would be); none after it.
    expect(statuses.filter((s) => s === 401)).toHaveLength(free + 1);
    expect(statuses.filter((s) => s === 429)).toHaveLength(60 - free - 1);
  });

  it('slows an address that guesses across many accounts, in every realm', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    start({ signInLimits: { ...DEFAULT_SIGNIN_LIMITS, addressFreeFailures: 2 } });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) {
      statuses.push((await post('/auth/login', { email: `person${i}@example.org`, password: 'guess' })).statusCode);
    }
    expect(statuses).toEqual([401, 401, 401]);
    const other = await post('/client-auth/login', { email: 'client@demo.nuvo.test', password: 'guess' });
    expect(other.statusCode).toBe(429);
    expect(Number(other.headers['retry-after'])).toBeGreaterThan(0);
    const elsewhere = await post(
      '/auth/login',
      { email: 'person9@example.org', password: 'guess' },
      { 'x-forwarded-for': '10.0.0.9' },
    );
    // Forwarded headers are not trusted: the caller cannot pick another address.
    expect(elsewhere.statusCode).toBe(429);
  });
});

describe('links in emails and tickets', () => {
  it('come from the configured public origin, never from the Host header', async () => {
    start({ publicOrigin: 'https://nuvo.example' });
    const attacker = { host: 'attacker.example' };
    await post('/auth/forgot-password', { email: 'trainee@demo.nuvo.test' }, attacker);
    expect(app.outbox.latestTo('trainee@demo.nuvo.test')?.link).toMatch(
      /^https:\/\/nuvo\.example\/reset-password\?token=/,
    );
    await post('/auth/register', registration, attacker);
    expect(app.outbox.latestTo('rosa@example.org')?.link).toMatch(/^https:\/\/nuvo\.example\/verify-email\?token=/);
    const ticket = await post('/auth/desktop-login/start', { source: 'desktop' }, { ...DESKTOP, ...attacker });
    expect(ticket.json().approve_url).toMatch(/^https:\/\/nuvo\.example\/desktop-login\?code=/);
  });

  it('use the address the service listens on when no public origin is set', async () => {
    start();
    await app.listen({ host: '127.0.0.1', port: 0 });
    const { port } = app.server.address() as AddressInfo;
    // Over a real socket, so the Host header is exactly what an attacker would send.
    const status = await new Promise<number>((resolve, reject) => {
      const request = httpRequest(
        {
          host: '127.0.0.1',
          port,
          path: '/api/auth/forgot-password',
          method: 'POST',
          headers: { 'content-type': 'application/json', host: 'attacker.example' },
        },
        (response) => {
          response.resume();
          response.on('end', () => resolve(response.statusCode ?? 0));
        },
      );
      request.on('error', reject);
      request.end(JSON.stringify({ email: 'trainee@demo.nuvo.test' }));
    });
    expect(status).toBe(200);
    expect(app.outbox.latestTo('trainee@demo.nuvo.test')?.link).toMatch(
      new RegExp(`^http://127\\.0\\.0\\.1:${port}/reset-password\\?token=`),
    );
  });
});

describe('password reset', () => {
  it('mails a one-hour link that sets the password once and ends existing sessions', async () => {
    start();
    const old = (await post('/auth/login', { email: 'associate@demo.nuvo.test', password: PASSWORD }, DESKTOP)).json();
    expect((await post('/auth/forgot-password', { email: 'associate@demo.nuvo.test' })).json()).toEqual({ ok: true });
    expect((await post('/auth/forgot-password', { email: 'nobody@demo.nuvo.test' })).json()).toEqual({ ok: true });
    const token = linkToken(app.outbox.latestTo('associate@demo.nuvo.test')?.link);

    expect((await post('/auth/reset-password', { token, password: 'short' })).json().error).toBe(
      'Password must be at least 8 characters.',
    );
    expect((await post('/auth/reset-password', { token, password: 'a brand new one' })).json()).toEqual({ ok: true });
    expect((await post('/auth/reset-password', { token, password: 'a brand new one' })).json().error).toBe(
      'This reset link is invalid or has expired.',
    );
    const me = await app.inject({
      method: 'GET',
      url: '/api/auth/me',
      headers: { authorization: `Bearer ${old.token}` },
    });
    expect(me.statusCode).toBe(401);
    expect((await post('/auth/login', { email: 'associate@demo.nuvo.test', password: PASSWORD })).statusCode).toBe(401);
    expect(
      (await post('/auth/login', { email: 'associate@demo.nuvo.test', password: 'a brand new one' })).statusCode,
    ).toBe(200);
  });
});

describe('cookie mode', () => {
  it('refreshes from the refresh cookie and signs out by clearing both cookies', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    start({ accessTtlSeconds: 5 });
    const jar = new CookieJar();
    await jar.send({
      method: 'POST',
      url: '/api/auth/login',
      payload: { email: 'trainee@demo.nuvo.test', password: PASSWORD },
    });
    const firstRefresh = jar.get('nuvo_refresh');
    vi.setSystemTime(Date.now() + 6000);
    expect((await jar.send({ method: 'GET', url: '/api/auth/me' })).statusCode).toBe(401);
    const renewed = await jar.send({ method: 'POST', url: '/api/auth/refresh' });
    expect(renewed.json()).toEqual({ ok: true });
    expect(jar.get('nuvo_refresh')).not.toBe(firstRefresh);
    expect((await jar.send({ method: 'GET', url: '/api/auth/me' })).json().email).toBe('trainee@demo.nuvo.test');

    await jar.send({ method: 'POST', url: '/api/auth/logout' });
    expect(jar.get('nuvo_session')).toBeUndefined();
    expect(jar.get('nuvo_refresh')).toBeUndefined();
  });

  it('refuses a state-changing call that carries session cookies from another origin', async () => {
    start();
    const jar = new CookieJar();
    await jar.send({
      method: 'POST',
      url: '/api/auth/login',
      payload: { email: 'trainee@demo.nuvo.test', password: PASSWORD },
    });
    const cross = await jar.send({
      method: 'POST',
      url: '/api/auth/logout',
      headers: { origin: 'http://evil.example' },
    });
    expect(cross.statusCode).toBe(403);
    const same = await jar.send({
      method: 'POST',
      url: '/api/auth/logout',
      headers: { origin: 'http://localhost:80' },
    });
    expect(same.statusCode).toBe(200);
  });
});

describe('cross-site writes with a session cookie', () => {
  it.each<[string, string, Record<string, string>, number]>([
    ['a foreign origin', '/api/settings', { origin: 'http://evil.example' }, 403],
    ['a foreign origin behind an encoded path', '/%61pi/settings', { origin: 'http://evil.example' }, 403],
    ['a foreign origin behind an encoded path', '/api/%73ettings', { origin: 'http://evil.example' }, 403],
    ['no origin at all', '/api/settings', {}, 403],
    ['no origin, from another site', '/api/settings', { 'sec-fetch-site': 'cross-site' }, 403],
    ['no origin, but the browser vouches for this origin', '/api/settings', { 'sec-fetch-site': 'same-origin' }, 200],
    ['this origin', '/api/settings', { origin: 'http://localhost:80' }, 200],
    ['this origin behind an encoded path', '/%61pi/settings', { origin: 'http://localhost:80' }, 200],
  ])('%s (%s) answers %i', async (_case, url, headers, status) => {
    start();
    const cookie = await cookieFor(app, 'trainee@demo.nuvo.test');
    const answer = await app.inject({
      method: 'POST',
      url,
      headers: { ...headers, cookie },
      payload: { key: 'ui_locale', value: 'fr' },
    });
    expect(answer.statusCode).toBe(status);
    if (status === 403) expect(answer.json()).toEqual({ error: 'Cross-site requests are not allowed.' });
  });

  it('leaves token mode alone: the desktop sends no cookie', async () => {
    start();
    const answer = await app.inject({
      method: 'POST',
      url: '/api/settings',
      headers: await bearerFor(app, 'trainee@demo.nuvo.test'),
      payload: { key: 'ui_locale', value: 'fr' },
    });
    expect(answer.statusCode).toBe(200);
  });
});

describe('administrator and client realms', () => {
  it.each([
    [
      'admin',
      '/auth/admin-login',
      '/auth/admin-me',
      '/auth/admin-refresh',
      '/auth/admin-logout',
      'admin@demo.nuvo.test',
      DEFAULT_DEMO_ACCOUNTS.adminPassword,
    ],
    [
      'client',
      '/client-auth/login',
      '/client-auth/me',
      '/client-auth/refresh',
      '/client-auth/logout',
      'client@demo.nuvo.test',
      DEFAULT_DEMO_ACCOUNTS.clientPassword,
    ],
  ])('%s: sign in, query, refresh, sign out', async (key, login, me, refresh, logout, email, password) => {
    start();
    expect((await post(login, { email, password: 'wrong password' }, DESKTOP)).statusCode).toBe(401);
    const session = (await post(login, { email, password }, DESKTOP)).json();
    expect(session[key]).toMatchObject({ email });
    const bearer = (token: string) => ({ ...DESKTOP, authorization: `Bearer ${token}` });
    expect(
      (await app.inject({ method: 'GET', url: `/api${me}`, headers: bearer(session.token) })).json(),
    ).toMatchObject({ email });
    const pair = (await post(refresh, {}, { ...DESKTOP, 'x-refresh-token': session.refresh_token })).json();
    expect(pair.token).toEqual(expect.any(String));
    await post(logout, {}, bearer(pair.token));
    expect((await app.inject({ method: 'GET', url: `/api${me}`, headers: bearer(pair.token) })).statusCode).toBe(401);
  });
});

describe('identity providers', () => {
  it('are switched off in the stand-in', async () => {
    start();
    const config = await app.inject({ method: 'GET', url: '/api/auth/oauth/config' });
    expect(config.json()).toEqual({
      google: { enabled: false, client_id: null },
      apple: { enabled: false, client_id: null, redirect_uri: null },
    });
    expect((await post('/auth/oauth/google', { id_token: 'x' })).statusCode).toBe(503);
  });
});

describe('secrets stay out of the log', () => {
  it('never logs passwords, tokens or one-time links', async () => {
    const lines: string[] = [];
    start({}, lines);
    await post('/auth/register', registration);
    const verifyToken = linkToken(app.outbox.latestTo('rosa@example.org')?.link);
    await app.inject({ method: 'GET', url: `/verify-email?token=${verifyToken}` });
    const session = (await post('/auth/verify-email', { token: verifyToken }, DESKTOP)).json();
    await post('/auth/refresh', {}, { ...DESKTOP, 'x-refresh-token': session.refresh_token });
    await post('/auth/forgot-password', { email: 'rosa@example.org' });
    const resetToken = linkToken(app.outbox.latestTo('rosa@example.org')?.link);
    await app.inject({ method: 'GET', url: `/reset-password?token=${resetToken}&x=1` });
    await post('/auth/reset-password', { token: resetToken, password: 'another secret' });

    const log = lines.join('');
    expect(log).toContain('outbox: message written');
    expect(log).toContain('/verify-email?token=[redacted]');
    expect(log).toContain('/reset-password?token=[redacted]&x=1');
    for (const secret of [
      verifyToken,
      resetToken,
      session.token,
      session.refresh_token,
      'correct horse',
      'another secret',
    ]) {
      expect(log).not.toContain(secret);
    }
  });
});
