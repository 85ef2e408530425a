import type { FastifyInstance } from 'fastify';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CLINICIANS_ONLY } from './auth/sessions.js';
import { DEFAULT_DEMO_ACCOUNTS } from './config.js';
import { buildServer } from './server.js';
import { DESKTOP, routeList, testConfig } from './testing.js';

const WRITES = ['POST', 'PUT', 'PATCH', 'DELETE'];
const CLINICAL = /^\/api\/(patients|sessions|session-note-drafts|assessments|crisis|ai|migration)(\/|$)/;

// Who may write what, over every write route of the clinician realm, by role.
describe('write routes of the clinician realm', () => {
  let app: FastifyInstance;
  let routes: { path: string; method: string }[];
  beforeAll(async () => {
    app = buildServer(testConfig({ demo: true }));
    await app.ready();
    routes = routeList(app.printRoutes({ commonPrefix: false }))
      // The supervisor's reply through a share link, and joining a practice through an invitation,
      // are public: the token in the address is the whole credential.
      .filter(
        ({ path }) =>
          path.startsWith('/api/') &&
          !/^\/api\/(client|public|auth|admin|supervision-share)/.test(path) &&
          !path.startsWith('/api/practice/join/'),
      )
      .flatMap(({ path, methods }) => methods.filter((m) => WRITES.includes(m)).map((method) => ({ path, method })));
  });
  afterAll(() => app.close());

  async function tokenOf(url: string, email: string, password: string): Promise<string> {
    const login = await app.inject({ method: 'POST', url, headers: DESKTOP, payload: { email, password } });
    const token = login.json().token as string;
    expect(token).toEqual(expect.any(String));
    return token;
  }
  const clinician = (who: string) =>
    tokenOf('/api/auth/login', `${who}@demo.nuvo.test`, DEFAULT_DEMO_ACCOUNTS.clinicianPassword);

  /** Each route's answer to an empty body from this caller, as "METHOD path → status error". */
  async function answers(token: string, only: (path: string) => boolean) {
    const out: { route: string; status: number; error: unknown }[] = [];
    for (const { path, method } of routes.filter((r) => only(r.path))) {
      const answer = await app.inject({
        method: method as 'POST',
        url: path.replace(/:\w+/g, '1'),
        headers: { ...DESKTOP, authorization: `Bearer ${token}`, 'content-type': 'application/json' },
        payload: '{}',
      });
      let error: unknown;
      try {
        error = answer.json().error;
      } catch {
        error = undefined;
      }
      out.push({ route: `${method} ${path}`, status: answer.statusCode, error });
    }
    return out;
  }

  it('refuse a portal client and a platform administrator before reading the body', async () => {
    expect(routes.length).toBeGreaterThan(50);
    const callers = [
      await tokenOf('/api/client-auth/login', 'client@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.clientPassword),
      await tokenOf('/api/auth/admin-login', 'admin@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.adminPassword),
    ];
    for (const token of callers) {
      const heard = (await answers(token, () => true)).filter((a) => a.status !== 401 && a.status !== 403);
      expect(heard).toEqual([]);
    }
  }, 120_000);

  it('keep the clinical record to clinicians: a staff account is refused every clinical write', async () => {
    const staff = await answers(await clinician('staff'), (path) => CLINICAL.test(path));
    expect(staff.length).toBeGreaterThan(20);
    expect(staff.filter((a) => a.status !== 403 || a.error !== CLINICIANS_ONLY)).toEqual([]);
    // The front desk's own writes stay open to staff.
    const desk = await answers(await clinician('staff'), (path) => /^\/api\/(schedule|waitlist)\//.test(path));
    expect(desk.length).toBeGreaterThan(0);
    expect(desk.filter((a) => a.error === CLINICIANS_ONLY || a.status === 401)).toEqual([]);
  }, 120_000);

  it.each(['licensed', 'associate', 'trainee', 'owner'])(
    'let the %s account write the record',
    async (who) => {
      const heard = await answers(await clinician(who), (path) => CLINICAL.test(path));
      expect(heard.filter((a) => a.status === 401 || a.error === CLINICIANS_ONLY)).toEqual([]);
    },
    120_000,
  );
});
