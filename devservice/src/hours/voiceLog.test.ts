import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, testConfig } from '../testing.js';

/** A speech-to-text server that hears whatever the test says it hears. */
let speech: Server;
let endpoint: string;
let answer: { status: number; body: string };
let heard: number;
beforeEach(async () => {
  heard = 0;
  answer = { status: 200, body: JSON.stringify({ text: 'Two hours of couples therapy yesterday at Harbor House' }) };
  speech = createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      heard += 1;
      response.writeHead(answer.status, { 'content-type': 'application/json' }).end(answer.body);
    });
  });
  await new Promise<void>((resolve) => speech.listen(0, '127.0.0.1', resolve));
  endpoint = `http://127.0.0.1:${(speech.address() as AddressInfo).port}`;
});
afterEach(() => new Promise((resolve) => speech.close(resolve)));

const BOUNDARY = '----nuvo-voice-log';
function recording(bytes: Buffer, type = 'audio/webm', field = 'audio'): Buffer {
  return Buffer.concat([
    Buffer.from(
      `--${BOUNDARY}\r\nContent-Disposition: form-data; name="${field}"; filename="voice-log.webm"\r\nContent-Type: ${type}\r\n\r\n`,
    ),
    bytes,
    Buffer.from(`\r\n--${BOUNDARY}--\r\n`),
  ]);
}

async function withService<T>(speechEndpoint: string | null, run: (app: FastifyInstance) => Promise<T>): Promise<T> {
  const app = buildServer(testConfig({ speechEndpoint }));
  try {
    return await run(app);
  } finally {
    await app.close();
  }
}

function send(app: FastifyInstance, therapistId: number, payload: Buffer) {
  return app.inject({
    method: 'POST',
    url: '/api/hours/voice-log?today=2026-03-18',
    headers: { ...bearerOf(app, therapistId), 'content-type': `multipart/form-data; boundary=${BOUNDARY}` },
    payload,
  });
}

describe('a voice log', () => {
  it('proposes an entry from what the speech service heard, with the clinician’s own category and site', async () => {
    await withService(endpoint, async (app) => {
      const me = makeClinician(app.db, { credential_type: 'trainee' });
      const headers = bearerOf(app, me);
      const site = (
        await app.inject({
          method: 'POST',
          url: '/api/hours/sites',
          headers,
          payload: { name: 'Harbor House', color: 'teal' },
        })
      ).json();
      const { categories } = (await app.inject({ method: 'GET', url: '/api/hours/profile', headers })).json();
      const relational = categories.find((c: { bucket: string }) => c.bucket === 'relational');

      const answered = await send(app, me, recording(Buffer.from('opus bytes')));
      expect(answered.statusCode).toBe(200);
      expect(answered.json()).toEqual({
        entry: {
          entry_date: '2026-03-17',
          hours: 2,
          suggested_category_id: relational.id,
          suggested_site_id: site.id,
          title: 'Two hours of couples therapy yesterday at Harbor House',
        },
      });
      expect(heard).toBe(1);
      // Proposed only: nothing is in the log until the clinician saves it.
      expect((await app.inject({ method: 'GET', url: '/api/hours/entries', headers })).json().entries).toEqual([]);
    });
  });

  it('never suggests another clinician’s category or site', async () => {
    answer = { status: 200, body: JSON.stringify({ text: 'one hour sand tray at Harbor House' }) };
    await withService(endpoint, async (app) => {
      const other = makeClinician(app.db, { credential_type: 'trainee' });
      const theirs = bearerOf(app, other);
      await app.inject({
        method: 'POST',
        url: '/api/hours/categories',
        headers: theirs,
        payload: { name: 'Sand tray', bucket: 'other' },
      });
      await app.inject({
        method: 'POST',
        url: '/api/hours/sites',
        headers: theirs,
        payload: { name: 'Harbor House', color: 'rose' },
      });
      const heardForThem = (await send(app, other, recording(Buffer.from('a')))).json().entry;
      expect(heardForThem.suggested_category_id).not.toBeNull();
      expect(heardForThem.suggested_site_id).not.toBeNull();

      const me = makeClinician(app.db, { credential_type: 'trainee' });
      const entry = (await send(app, me, recording(Buffer.from('a')))).json().entry;
      expect(entry).toMatchObject({ hours: 1, suggested_category_id: null, suggested_site_id: null });
    });
  });

  it.each<[string, string | null, () => Buffer, number, Record<string, string>]>([
    [
      'no speech service configured',
      null,
      () => recording(Buffer.from('opus bytes')),
      503,
      { error: "Voice isn't available right now.", message: "Voice isn't available right now." },
    ],
    [
      'an empty recording',
      'speech',
      () => recording(Buffer.alloc(0)),
      400,
      { error: 'No audio was captured. Try again.' },
    ],
    [
      'a file that is not audio',
      'speech',
      () => recording(Buffer.from('%PDF'), 'application/pdf'),
      400,
      { error: 'Send the recording as audio.' },
    ],
    [
      'the recording under another name',
      'speech',
      () => recording(Buffer.from('a'), 'audio/webm', 'file'),
      400,
      { error: 'No audio was captured. Try again.' },
    ],
    [
      'a recording larger than the audio limit',
      'speech',
      () => recording(Buffer.alloc(10 * 1024 * 1024 + 1)),
      413,
      { error: 'That recording is too long. Say one sentence and try again.' },
    ],
  ])('refuses %s with a sentence', async (_, speechEndpoint, payload, status, body) => {
    await withService(speechEndpoint === null ? null : endpoint, async (app) => {
      const answered = await send(app, makeClinician(app.db), payload());
      expect(answered.statusCode).toBe(status);
      expect(answered.json()).toMatchObject(body);
      expect(heard).toBe(0);
    });
  });

  it.each([
    ['speech service fails on the audio', { status: 500, body: '{"error":"bad audio"}' }, 502],
    ['it hears no words', { status: 200, body: '{"text":"  "}' }, 422],
  ])('says so when the %s', async (_, failure, status) => {
    answer = failure;
    await withService(endpoint, async (app) => {
      const answered = await send(app, makeClinician(app.db), recording(Buffer.from('noise')));
      expect(answered.statusCode).toBe(status);
      expect(answered.json().error).toMatch(/\.$/);
    });
  });
});
