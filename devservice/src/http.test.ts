import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_DESKTOP_ORIGIN } from './config.js';
import {
  ApiError,
  badRequest,
  bodyOf,
  conflict,
  dateField,
  idField,
  idList,
  idParam,
  objectField,
  sendDataStream,
  text,
} from './http.js';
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
  it.each<
    [
      string,
      { method: 'GET' | 'POST' | 'DELETE'; url: string; headers?: Record<string, string>; payload?: string },
      number,
      object,
    ]
  >([
    ['unknown GET path', { method: 'GET', url: '/api/nothing/here' }, 404, { error: 'Not found.' }],
    [
      'unknown POST path',
      { method: 'POST', url: '/api/nothing', headers: json, payload: '{}' },
      404,
      { error: 'Not found.' },
    ],
    [
      'snake_case JSON round trip',
      { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"first_name":"Ana"}' },
      200,
      { received: { first_name: 'Ana' } },
    ],
    [
      'malformed JSON',
      { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"password": "hunter2"' },
      400,
      { error: 'The request body is not valid JSON.' },
    ],
    [
      'prototype pollution',
      { method: 'POST', url: '/api/probe/echo', headers: json, payload: '{"__proto__":{"admin":true}}' },
      400,
      { error: 'The request body is not valid JSON.' },
    ],
    [
      'empty body with a JSON content type',
      { method: 'DELETE', url: '/api/probe/item', headers: json, payload: '' },
      200,
      { received: null },
    ],
    [
      'a content type no route takes',
      { method: 'POST', url: '/api/probe/echo', headers: { 'content-type': 'application/xml' }, payload: '<a/>' },
      415,
      { error: 'This content type is not supported.' },
    ],
    [
      'schema validation',
      { method: 'POST', url: '/api/probe/validated', headers: json, payload: '{}' },
      400,
      { error: "Invalid request: body must have required property 'name'." },
    ],
    [
      'an error with a code for the client',
      { method: 'GET', url: '/api/probe/conflict' },
      409,
      { error: 'That time overlaps another appointment.', code: 'overlap', other_id: 7 },
    ],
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

describe('body and parameter helpers', () => {
  const refusalOf = (read: () => unknown) => {
    try {
      return { value: read() };
    } catch (error) {
      return { error: error instanceof ApiError ? `${error.status} ${error.message}` : String(error) };
    }
  };

  it.each<[string, () => unknown, object]>([
    ['an id as digits', () => idField({ patient_id: '12' }, 'patient_id'), { value: 12 }],
    ['an id as a number', () => idField({ patient_id: 12 }, 'patient_id'), { value: 12 }],
    ['a missing id', () => idField({}, 'patient_id'), { error: '400 "patient_id" is missing.' }],
    [
      'a negative id',
      () => idField({ patient_id: -3 }, 'patient_id'),
      { error: '400 "patient_id" must be a record id.' },
    ],
    [
      'a fractional id',
      () => idField({ patient_id: 1.5 }, 'patient_id'),
      { error: '400 "patient_id" must be a record id.' },
    ],
    [
      'an id past the safe range',
      () => idField({ patient_id: '9007199254740993' }, 'patient_id'),
      { error: '400 "patient_id" must be a record id.' },
    ],
    ['a list of ids', () => idList({ ids: [1, 2] }, 'ids'), { value: [1, 2] }],
    ['an empty list of ids', () => idList({ ids: [] }, 'ids'), { error: '400 "ids" must be a list of record ids.' }],
    ['ids as text', () => idList({ ids: ['1'] }, 'ids'), { error: '400 "ids" must be a list of record ids.' }],
    ['too many ids', () => idList({ ids: [1, 2, 3] }, 'ids', 2), { error: '400 "ids" must be a list of record ids.' }],
    ['a calendar date', () => dateField({ due: '2028-02-29' }, 'due'), { value: '2028-02-29' }],
    ['no date', () => dateField({ due: ' ' }, 'due'), { value: null }],
    [
      'a day that does not exist',
      () => dateField({ due: '2027-02-29' }, 'due'),
      { error: '400 "due" must be a date (YYYY-MM-DD).' },
    ],
    [
      'an instant for a date',
      () => dateField({ due: '2027-02-01T00:00Z' }, 'due'),
      { error: '400 "due" is too long.' },
    ],
    ['text trimmed', () => text({ note: '  hi ' }, 'note'), { value: 'hi' }],
    ['text that is a number', () => text({ note: 4 }, 'note'), { error: '400 "note" must be text.' }],
    ['an object field', () => objectField({ options: { tone: 'warm' } }, 'options'), { value: { tone: 'warm' } }],
    [
      'a list for an object',
      () => objectField({ options: [] }, 'options'),
      { error: '400 "options" must be an object.' },
    ],
  ])('reads %s', (_case, read, expected) => {
    expect(refusalOf(read)).toEqual(expected);
  });

  it('reads path ids and JSON bodies through real requests', async () => {
    serverWithProbeRoutes();
    app.post('/api/probe/:id', async (request) => ({ id: idParam(request), body: bodyOf(request) }));
    const post = (url: string, payload?: string) =>
      app.inject({ method: 'POST', url, headers: json, ...(payload === undefined ? {} : { payload }) });
    expect((await post('/api/probe/7', '{"a":1}')).json()).toEqual({ id: 7, body: { a: 1 } });
    expect((await post('/api/probe/7')).json()).toEqual({ id: 7, body: {} });
    for (const url of ['/api/probe/0', '/api/probe/1e3', '/api/probe/-1', '/api/probe/99999999999999999999']) {
      expect((await post(url, '{}')).json(), url).toEqual({ error: 'That is not a valid record id.' });
    }
    const list = await post('/api/probe/7', '[1, 2]');
    expect([list.statusCode, list.json().error]).toEqual([400, 'The request body must be a JSON object.']);
  });
});

describe('stored text', () => {
  it('loses its bidi controls in every JSON body, except secrets compared as sent', async () => {
    serverWithProbeRoutes();
    const sent = {
      display_name: 'Ann\u202Egnp.exe\u202C',
      notes: ['\u2066isolated\u2069', { title: 'R\u202Btl\u202A' }],
      hebrew: 'שָׁלוֹם\u200F',
      password: 'pa\u202Ess',
      email: 'ann\u202E@example.org',
    };
    const answer = await app.inject({ method: 'POST', url: '/api/probe/echo', headers: json, payload: sent });
    expect(answer.json().received).toEqual({
      display_name: 'Anngnp.exe',
      notes: ['isolated', { title: 'Rtl' }],
      // Letters, their points and the plain direction marks stay.
      hebrew: 'שָׁלוֹם\u200F',
      password: 'pa\u202Ess',
      email: 'ann\u202E@example.org',
    });
  });
});

describe('sendDataStream', () => {
  async function* failingAfterOne(error: Error) {
    yield { text: 'Hello ' };
    throw error;
  }

  it.each<[string, () => Iterable<Record<string, unknown>> | AsyncIterable<Record<string, unknown>>, string[]]>([
    [
      'every event then [DONE]',
      () => [{ text: 'Hello ' }, { text: 'there' }],
      ['{"text":"Hello "}', '{"text":"there"}', '[DONE]'],
    ],
    ['no events', () => [], ['[DONE]']],
    [
      'a refusal part way as its sentence',
      () => failingAfterOne(badRequest('The model is busy.')),
      ['{"text":"Hello "}', '{"error":"The model is busy."}'],
    ],
    [
      'an unavailable service part way as its sentence',
      () => failingAfterOne(new ApiError(503, 'The AI model is not loaded yet.')),
      ['{"text":"Hello "}', '{"error":"The AI model is not loaded yet."}'],
    ],
    [
      'a crash part way as the general sentence',
      () => failingAfterOne(new Error('socket /tmp/x closed')),
      ['{"text":"Hello "}', '{"error":"Something went wrong."}'],
    ],
  ])('streams %s', async (_case, events, payloads) => {
    const logLines: string[] = [];
    serverWithProbeRoutes(logLines);
    app.post('/api/probe/stream', async (_request, reply) => sendDataStream(reply, events()));
    const answer = await app.inject({
      method: 'POST',
      url: '/api/probe/stream',
      headers: { origin: DEFAULT_DESKTOP_ORIGIN },
    });
    expect(answer.statusCode).toBe(200);
    expect(answer.headers['content-type']).toBe('text/event-stream; charset=utf-8');
    expect(answer.headers['cache-control']).toBe('no-cache');
    expect(answer.headers['access-control-allow-origin']).toBe(DEFAULT_DESKTOP_ORIGIN);
    expect(answer.body).toBe(payloads.map((payload) => `data: ${payload}\n\n`).join(''));
    expect(logLines.join('').includes('socket /tmp/x closed')).toBe(payloads.at(-1)!.includes('Something went wrong'));
  });
});
