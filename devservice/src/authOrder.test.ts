import type { FastifyInstance } from 'fastify';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DEMO_ACCOUNTS } from './config.js';
import { buildServer } from './server.js';
import { DESKTOP, routeList, testConfig } from './testing.js';

// Which account a route is for is settled before what it was sent: a caller of another realm
// learns nothing about a route's fields from its answers, and gets the sign-in answer it needs.
describe('write routes of the clinician realm', () => {
  let app: FastifyInstance;
  beforeAll(async () => {
    app = buildServer(testConfig({ demo: true }));
    await app.ready();
  });
  afterAll(() => app.close());

  async function tokenOf(url: string, email: string, password: string): Promise<string> {
    const login = await app.inject({ method: 'POST', url, headers: DESKTOP, payload: { email, password } });
    const token = login.json().token as string;
    expect(token).toEqual(expect.any(String));
    return token;
  }

  it('refuse a portal client and a platform administrator before reading the body', async () => {
    const callers = {
      client: await tokenOf('/api/client-auth/login', 'client@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.clientPassword),
      admin: await tokenOf('/api/auth/admin-login', 'admin@demo.nuvo.test', DEFAULT_DEMO_ACCOUNTS.adminPassword),
    };
    const routes = routeList(app.printRoutes({ commonPrefix: false })).filter(
      ({ path }) => path.startsWith('/api/') && !/^\/api\/(client|public|auth|admin)/.test(path),
    );
    expect(routes.length).toBeGreaterThan(50);
    const answered: string[] = [];
    for (const [who, token] of Object.entries(callers)) {
      for (const { path, methods } of routes) {
        for (const method of methods.filter((m) => ['POST', 'PUT', 'PATCH', 'DELETE'].includes(m))) {
          const answer = await app.inject({
            method: method as 'POST',
            url: path.replace(/:\w+/g, '1'),
            headers: { ...DESKTOP, authorization: `Bearer ${token}`, 'content-type': 'application/json' },
            payload: '{}',
          });
          if (answer.statusCode !== 401 && answer.statusCode !== 403) {
            answered.push(`${who} ${method} ${path} → ${answer.statusCode}`);
          }
        }
      }
    }
    expect(answered).toEqual([]);
  }, 120_000);
});
