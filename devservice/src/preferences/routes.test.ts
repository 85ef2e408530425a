import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

it('lists and forgets only the clinician’s own learned preferences', async () => {
  const me = await bearerFor(app, 'licensed@demo.nuvo.test');
  const other = await bearerFor(app, 'associate@demo.nuvo.test');
  const list = async (headers: Record<string, string>) =>
    (
      (await app.inject({ method: 'GET', url: '/api/agent/preferences', headers })).json() as {
        preferences: { id: number; preference: string }[];
      }
    ).preferences;
  const mine = await list(me);
  expect(mine.length).toBeGreaterThan(2);
  const [first] = mine;

  const refused = await app.inject({ method: 'DELETE', url: `/api/agent/preferences/${first!.id}`, headers: other });
  expect(refused.statusCode).toBe(404);
  expect(refused.json().error).toBe('That preference is already gone.');
  expect(await list(me)).toHaveLength(mine.length);

  const removed = await app.inject({ method: 'DELETE', url: `/api/agent/preferences/${first!.id}`, headers: me });
  expect(removed.statusCode).toBe(200);
  expect((await list(me)).map((p) => p.id)).not.toContain(first!.id);
  const twice = await app.inject({ method: 'DELETE', url: `/api/agent/preferences/${first!.id}`, headers: me });
  expect(twice.statusCode).toBe(404);
});
