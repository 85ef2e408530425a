import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { cookieFor, SAME_ORIGIN, testConfig } from '../testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

const send = (cookie: string | undefined, payload: object) =>
  app.inject({
    method: 'POST',
    url: '/api/support/requests',
    headers: { ...SAME_ORIGIN, ...(cookie ? { cookie } : {}) },
    payload,
  });

describe('support requests', () => {
  it('keeps a trimmed message under the sender', async () => {
    const cookie = await cookieFor(app, 'trainee@demo.nuvo.test');
    const sent = await send(cookie, { topic: 'tier', message: '  I passed my exam; please move me to associate.  ' });
    expect(sent.statusCode).toBe(201);
    const row = app.db
      .prepare('SELECT therapist_id, topic, message FROM support_requests WHERE id = ?')
      .get(sent.json().id) as {
      therapist_id: number;
      topic: string;
      message: string;
    };
    const me = (await app.inject({ method: 'GET', url: '/api/auth/me', headers: { cookie } })).json();
    expect(row).toEqual({
      therapist_id: me.id,
      topic: 'tier',
      message: 'I passed my exam; please move me to associate.',
    });
  });

  it.each([
    [{ topic: 'refund', message: 'Hello' }, 'Choose what your message is about.'],
    [{ topic: 'idea', message: '   ' }, 'Write a message for support.'],
    [{ topic: 'idea', message: 'x'.repeat(4001) }, '"message" is too long.'],
    [{ topic: 'idea', message: 42 }, '"message" must be text.'],
  ])('refuses %j with a sentence', async (payload, error) => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const refused = await send(cookie, payload);
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe(error);
    expect(app.db.prepare('SELECT COUNT(*) FROM support_requests').pluck().get()).toBe(0);
  });

  it('needs a signed-in clinician', async () => {
    expect((await send(undefined, { topic: 'idea', message: 'Hi' })).statusCode).toBe(401);
  });
});
