import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { conflict } from './http.js';
import { buildServer } from './server.js';
import { testConfig } from './testing.js';

let app: FastifyInstance;
afterEach(() => app.close());

/** The real server plus a few routes that stand in for later API areas. */
function serverWithProbeRoutes(logLines?: string[]): FastifyInstance {
  const config = testConfig(logLines ? { logLevel: 'info' } : {});
  app = buildServer(config, logLines ? { logStream: { write: (line) => void logLines.push(line) } } : {});
  app.post('/api/probe/echo', async (request) => ({ received: request.body ?? null }));
  app.delete('/api/probe/item', async (request) => ({ received: request.body ?? null }));
  app.get('/api/probe/crash', async () => {
    throw new Error('database file /secret/path is locked');
  });
  app.get('/api/probe/conflict', async () => {
    throw conflict('overlap', 'That time overlaps another appointment.', { other_id: 7 });
  });
  app.post(
    '/api/probe/validated',
    { schema: { body: { type: 'object', required: ['name'], properties: { name: { type: 'string' } } } } },
    async () => ({ ok: true }),
  );
  app.get('/api/probe/log-headers', async (request) => {
    request.log.info({ headers: request.headers }, 'headers seen');
    return { ok: true };
  });
  return app;
}

const json = { 'content-type': 'application/json' };

describe('API conventions', () => {
  it.each<[string, { method: 'GET' | 'POST' | 'DELETE'; url: string; headers?: Record<string, string>; payload?: string }, number, object]>([
    ['unknown GET path', { method: 'GET', url: '/api/nothing/here' }, 404, { error: 'Not found.' }],
    ['unknown POST path', { method: 'POST', url: '/api/nothing', headers: json, payload: '{}' }, 404, { error: 'Not found.' }],
    ['snake_case JSON round trip', { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"first_name":"Ana"}' }, 200, { received: { first_name: 'Ana' } }],
    ['malformed JSON', { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"password": "hunter2"' }, 400, { error: 'The request body is not valid JSON.' }],
    ['prototype pollution', { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"__proto__":{"admin":true}}' }, 400, { error: 'The request body is not valid JSON.' }],
    ['empty body with a JSON content type', { method: 'DELETE', url: '/api/probe/item', headers: json, payload: '' }, 200, { received: null }],
    ['a content type no route takes', { method: 'POST', url: '/api/probe/echo', headers: { 'content-type': 'application/xml' }, payload: '<a/>' }, 415, { error: 'This content type is not supported.' }],
    ['schema validation', { method: 'POST', url: '/api/probe/validated', headers: json, payload: '{}' }, 400, { error: "Invalid request: body must have required property 'name'." }],
    ['an error with a code for the client', { method: 'GET', url: '/api/probe/conflict' }, 409, { error: 'That time overlaps another appointment.', code: 'overlap', other_id: 7 }],
  ])('%s', async (_name, request, status, body) => {
    const response = await serverWithProbeRoutes().inject(request);
    expect(response.statusCode).toBe(status);
    expect(response.headers['content-type']).toMatch(/^application\/json/);
    expect(response.json()).toEqual(body);
  });

  it('answers an unhandled exception with a plain 500 and logs the cause', async () => {
    const lines: string[] = [];
    const response = await serverWithProbeRoutes(lines).inject({ method: 'GET', url: '/api/probe/crash' });
    expect(response.statusCode).toBe(500);
    expect(response.json()).toEqual({ error: 'Something went wrong.' });
    expect(lines.join('')).toContain('database file /secret/path is locked');
  });
});

describe('logging', () => {
  it('never writes credentials or request bodies', async () => {
    const lines: string[] = [];
    const server = serverWithProbeRoutes(lines);
    const secrets = {
      authorization: 'Bearer access-token-123',
      cookie: 'nuvo_session=cookie-456',
      'x-refresh-token': 'refresh-789',
    };
    await server.inject({ method: 'GET', url: '/api/probe/log-headers', headers: secrets });
    await server.inject({
      method: 'POST',
      url: '/api/probe/echo',
      headers: { ...secrets, ...json },
      payload: '{"password":"correct-horse"}',
    });
    await server.inject({
      method: 'POST',
      url: '/api/probe/echo',
      headers: { ...secrets, ...json },
      payload: '{"password":"hunter2"',
    });

    const log = lines.join('');
    expect(log).toContain('headers seen');
    expect(log).toContain('[redacted]');
    expect(log).toContain('/api/probe/echo');
    for (const secret of ['access-token-123', 'cookie-456', 'refresh-789', 'correct-horse', 'hunter2']) {
      expect(log).not.toContain(secret);
    }
  });
});
