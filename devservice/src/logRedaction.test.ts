import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { redactUrl } from './logRedaction.js';
import { buildServer } from './server.js';
import { routeList, testConfig } from './testing.js';

describe('redactUrl', () => {
  it.each([
    ['/verify-email?token=abc.def', '/verify-email?token=[redacted]'],
    ['/m/reset-password?source=native-app&token=abc#x', '/m/reset-password?source=native-app&token=[redacted]#x'],
    ['/login?desktop_login_code=XYZ&provider=google', '/login?desktop_login_code=[redacted]&provider=google'],
    ['/api/auth/desktop-login/status?code=123', '/api/auth/desktop-login/status?code=[redacted]'],
    ['/api/google/callback?state=S1&code=C1', '/api/google/callback?state=[redacted]&code=[redacted]'],
    ['/assess/s3cret?lang=es', '/assess/[redacted]?lang=es'],
    ['/m/practice/join/s3cret', '/m/practice/join/[redacted]'],
    ['/api/public/s3cret/form', '/api/public/[redacted]/form'],
    ['/patients/42?tab=notes', '/patients/42?tab=notes'],
    ['/api/auth/me', '/api/auth/me'],
    ['/x?Token=A&tokens=keep', '/x?Token=[redacted]&tokens=keep'],
    // Names and path segments are compared as the router and query parser decode them.
    ['/api/auth/desktop-login/status?co%64e=123', '/api/auth/desktop-login/status?co%64e=[redacted]'],
    ['/x?%74oken=A&p%61ssword=B&other=C', '/x?%74oken=[redacted]&p%61ssword=[redacted]&other=C'],
    ['/%61ssess/s3cret', '/%61ssess/[redacted]'],
    ['/api/%70ublic/s3cret/form', '/api/%70ublic/[redacted]/form'],
    ['/assess', '/assess'],
  ])('%s', (url, expected) => {
    expect(redactUrl(url)).toBe(expected);
  });
});

const PORTAL_SECRET_CALLS = [
  '/api/client-auth/accept-invite',
  '/api/client-auth/redeem',
  '/api/client-auth/magic-link/verify',
  '/api/client-auth/reset-password',
];

describe('the request log of every route whose address carries a credential', () => {
  let app: FastifyInstance | undefined;
  afterEach(() => app?.close());

  it('shows none of it, whatever the route names the parameter or appends after it', async () => {
    const lines: string[] = [];
    app = buildServer(testConfig({ logLevel: 'info' }), { logStream: { write: (line) => void lines.push(line) } });
    await app.ready();
    const secret = 'S3cretCapabilityValue';
    const routes = routeList(app.printRoutes({ commonPrefix: false })).filter(({ path }) =>
      /:(token|file)\b/.test(path),
    );
    // The walk is only as good as its list: the known credential routes must be in it.
    expect(routes.map((r) => r.path)).toEqual(
      expect.arrayContaining([
        '/api/public/assess/:token',
        '/api/public/checkin/:token',
        '/api/hours-share/:token',
        '/api/supervision-share/:token',
        '/api/supervision-share/:token/reply',
      ]),
    );
    expect(routes.some((r) => r.path === '/api/calendar-feed/:file')).toBe(true);
    for (const { path, methods } of routes) {
      const url = path
        .replace(/:file\b/, `${secret}.ics`)
        .replace(/:token\b/, secret)
        .replace(/:\w+/g, '1');
      for (const method of methods.filter((m) => m !== 'HEAD')) {
        await app.inject({ method: method as 'GET', url: `${url}?x=1;code=${secret}` });
      }
    }
    // The portal's one-time secrets travel in bodies; their calls are walked too, with the secret
    // in the body and in the address, so neither a body nor an error line can carry it to the log.
    for (const path of PORTAL_SECRET_CALLS) {
      await app.inject({
        method: 'POST',
        url: `${path}?token=${secret}&invite=${secret}`,
        payload: { token: secret, code: secret, password: secret, email: 'a@example.test', accepted_terms: true },
      });
    }
    const log = lines.join('');
    expect(log).toContain('[redacted]');
    expect(log).not.toContain(secret);
  }, 60_000);

  it.each([
    ['/api/public/assess/T1', '/api/public/assess/[redacted]'],
    ['/api/public/checkin/T1?lang=es', '/api/public/checkin/[redacted]?lang=es'],
    ['/api/hours-share/T1', '/api/hours-share/[redacted]'],
    ['/api/supervision-share/T1/reply', '/api/supervision-share/[redacted]/reply'],
    ['/api/calendar-feed/T1.ics', '/api/calendar-feed/[redacted]'],
    ['/join/R1', '/join/[redacted]'],
    ['/x?x=1;code=C1', '/x?x=1;code=[redacted]'],
    // The portal's one-time links: invites, magic sign-in, password reset, prospect sign-up.
    ['/client/accept-invite?token=T1', '/client/accept-invite?token=[redacted]'],
    ['/client/join?token=T1', '/client/join?token=[redacted]'],
    ['/client/magic?token=T1', '/client/magic?token=[redacted]'],
    ['/client/reset-password?token=T1', '/client/reset-password?token=[redacted]'],
    ['/portal/redeem?code=NUVO-AB12-CD34', '/portal/[redacted]?code=[redacted]'],
    ['/client/redeem?invite=abcdef&br=4', '/client/redeem?invite=[redacted]&br=4'],
    ['/portal/T1', '/portal/[redacted]'],
  ])('%s without its route still loses the credential', (url, expected) => {
    expect(redactUrl(url)).toBe(expected);
  });
});
