import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, testConfig } from '../testing.js';
import {
  diarize,
  NO_SPEECH_SERVICE,
  NO_WORDS,
  SPEECH_FAILED,
  testRecording,
  transcribe,
  transcribeTurns,
} from './speech.js';
import { dropExpiredUploads, UPLOAD_LIFETIME_MS } from '../scribe/store.js';

interface Heard {
  path: string;
  body: string;
  /** The form's own fields (everything but the file). */
  fields: Record<string, string>;
}

interface Said {
  text: string;
  /** The voices, for a request that asks for them; a plain request gets the text only. */
  turns?: { speaker: string; text: string }[];
}

/**
 * A speech-to-text server that answers as the speech service does: the text for a plain "json"
 * request, and for "diarized_json" also its "segments", each with its speaker and times. `answer`
 * overrides it with a fixed status and body; `hangUp` drops the connection; `knowsSeparation`
 * false refuses the separating request as an older server does.
 */
let server: Server;
let endpoint: string;
let said: Said;
const A_COUPLE: Said = {
  text: 'We argued. I felt unheard.',
  turns: [
    { speaker: 'A', text: 'We argued.' },
    { speaker: 'B', text: 'I felt unheard.' },
  ],
};
let answer: { status: number; body: string } | null;
let hangUp: boolean;
let knowsSeparation: boolean;
let heard: Heard[];

function formFields(body: string): Record<string, string> {
  const fields: Record<string, string> = {};
  for (const [, name, value] of body.matchAll(/name="([^"]+)"\r\n\r\n([^\r]*)\r\n/g)) fields[name!] = value!;
  return fields;
}

function spoken(fields: Record<string, string>): { status: number; body: unknown } {
  if (fields.response_format === 'json') return { status: 200, body: { text: said.text } };
  if (fields.response_format === 'diarized_json' && knowsSeparation)
    return {
      status: 200,
      body: {
        text: said.text,
        segments: (said.turns ?? []).map((turn, i) => ({
          type: 'transcript.text.segment',
          id: `seg_${i}`,
          speaker: turn.speaker,
          start: i * 2,
          end: i * 2 + 1.5,
          text: turn.text,
        })),
      },
    };
  return { status: 400, body: { error: { message: `Unsupported response_format ${fields.response_format}` } } };
}

beforeEach(async () => {
  heard = [];
  said = { text: '  Client slept better this week.  ' };
  answer = null;
  hangUp = false;
  knowsSeparation = true;
  server = createServer((request, response) => {
    const parts: Buffer[] = [];
    request.on('data', (part: Buffer) => parts.push(part));
    request.on('end', () => {
      const body = Buffer.concat(parts).toString('latin1');
      const fields = formFields(body);
      heard.push({ path: request.url ?? '', body, fields });
      if (hangUp) return request.socket.destroy();
      if (answer) return response.writeHead(answer.status, { 'content-type': 'application/json' }).end(answer.body);
      const { status, body: reply } = spoken(fields);
      response.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(reply));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  endpoint = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterEach(() => new Promise((resolve) => server.close(resolve)));

/** Posts a recording as a multipart form to a service whose speech server is the one above. */
async function postRecording(
  url: string,
  field: string,
  fileName: string,
  before: Record<string, string> = {},
  after: Record<string, string> = {},
) {
  const app = buildServer(testConfig({ speechEndpoint: endpoint }));
  try {
    const boundary = '----nuvo-recording';
    const fields = (values: Record<string, string>) =>
      Object.entries(values)
        .map(([name, value]) => `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`)
        .join('');
    const payload = Buffer.concat([
      Buffer.from(fields(before)),
      Buffer.from(
        `--${boundary}\r\nContent-Disposition: form-data; name="${field}"; filename="${fileName}"\r\nContent-Type: audio/webm\r\n\r\n`,
      ),
      Buffer.from('webm bytes'),
      Buffer.from(`\r\n${fields(after)}--${boundary}--\r\n`),
    ]);
    const answer = await app.inject({
      method: 'POST',
      url: `/api${url}`,
      headers: { ...bearerOf(app, makeClinician(app.db)), 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload,
    });
    return { status: answer.statusCode, body: answer.json() };
  } finally {
    await app.close();
  }
}

async function refusal(promise: Promise<unknown>): Promise<[number, string]> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ApiError);
  return [(error as ApiError).status, (error as Error).message];
}

describe('transcribing a recording', () => {
  it('knows the test recording by its bytes without asking anyone', async () => {
    expect(await transcribe(testRecording(), endpoint)).toMatch(/^Client reported sleeping better/);
    expect(heard).toEqual([]);
  });

  it.each([
    ['audio/ogg;codecs=opus', 'recording.ogg'],
    // What an engine whose own recorder encodes nothing sends: MP3 made from the samples.
    ['audio/mpeg', 'recording.mp3'],
    ['audio/wav', 'recording.wav'],
  ])('sends any other recording (%s) to the speech service as a named file and takes its words', async (type, name) => {
    expect(await transcribe(Buffer.from('recorded bytes'), endpoint, type)).toBe('Client slept better this week.');
    expect(heard).toHaveLength(1);
    expect(heard[0]!.path).toBe('/v1/audio/transcriptions');
    expect(heard[0]!.body).toContain(`filename="${name}"`);
    expect(heard[0]!.body).toContain(`Content-Type: ${type}`);
    expect(heard[0]!.body).toContain('recorded bytes');
    expect(heard[0]!.fields).toEqual({ model: 'whisper-1', response_format: 'json' });
  });

  it.each<[string, () => void, number, string]>([
    ['without a speech service', () => (endpoint = null as unknown as string), 503, NO_SPEECH_SERVICE],
    ['when the service cannot be reached', () => (hangUp = true), 502, SPEECH_FAILED],
    ['when the service fails', () => (answer = { status: 500, body: '{"error":"boom"}' }), 502, SPEECH_FAILED],
    ['when the service refuses the request', () => (answer = { status: 400, body: '{}' }), 502, SPEECH_FAILED],
    ['when the service answers no JSON', () => (answer = { status: 200, body: 'not json' }), 502, SPEECH_FAILED],
    ['when it heard no words', () => (answer = { status: 200, body: '{"text":"   "}' }), 422, NO_WORDS],
  ])('refuses with a sentence %s', async (_, arrange, status, sentence) => {
    arrange();
    expect(await refusal(transcribe(Buffer.from('opus bytes'), endpoint))).toEqual([status, sentence]);
  });

  it('drafts dictated sections from the speech service’s words', async () => {
    said = { text: 'Client reported two panic attacks. We practiced paced breathing. Plan: keep a panic log.' };
    const dictated = await postRecording('/ai/dictate-session', 'audio', 'dictation.webm');
    expect(dictated.status).toBe(200);
    expect(dictated.body.transcript).toBe(
      'Client reported two panic attacks. We practiced paced breathing. Plan: keep a panic log.',
    );
    expect(dictated.body.sections.plan).toContain('keep a panic log');
    expect(heard[0]!.body).toContain('filename="recording.webm"');
  });
});

describe('separating speakers', () => {
  const turns = [
    { speaker: 'spk_7', text: 'How was the week?' },
    { speaker: 'spk_2', text: 'We argued twice.' },
    { speaker: 'spk_2', text: 'Both times about money.' },
    { speaker: 'spk_9', text: 'I felt unheard.' },
    { speaker: 'spk_7', text: 'What happened next?' },
  ];

  it.each<[string, Parameters<typeof diarize>[0], boolean, object]>([
    [
      'names voices in the order they first speak and joins a voice’s consecutive turns',
      turns,
      true,
      {
        enabled: true,
        fallback: false,
        speakerLabels: ['Speaker 1', 'Speaker 2', 'Speaker 3'],
        segments: [
          { speaker: 'Speaker 1', text: 'How was the week?' },
          { speaker: 'Speaker 2', text: 'We argued twice. Both times about money.' },
          { speaker: 'Speaker 3', text: 'I felt unheard.' },
          { speaker: 'Speaker 1', text: 'What happened next?' },
        ],
      },
    ],
    ['falls back when the service gave no turns', [], true, { enabled: false, fallback: true, segments: [] }],
    ['falls back when it heard one voice only', turns.slice(1, 3), true, { enabled: false, fallback: true }],
    ['separates nothing when not asked to', turns, false, { enabled: false, fallback: false, segments: [] }],
  ])('%s', (_, given, wanted, expected) => {
    expect(diarize(given, wanted)).toMatchObject(expected);
  });

  it.each<[string, unknown, string[]]>([
    [
      'speaker turns',
      [
        { speaker: 'A', text: ' Hi. ' },
        { speaker: 1, text: 'Hello.' },
        { speaker: 'A', text: '' },
      ],
      ['A', '1'],
    ],
    ['segments without speakers (plain timestamps)', [{ start: 0, text: 'Hi.' }], []],
    ['one segment missing its speaker', [{ speaker: 'A', text: 'Hi.' }, { text: 'Hello.' }], []],
  ])('reads %s from the speech service', async (_, segments, speakers) => {
    answer = { status: 200, body: JSON.stringify({ text: 'Hi. Hello.', segments }) };
    const heard = await transcribeTurns(Buffer.from('opus bytes'), endpoint, 'audio/webm', true);
    expect(heard.text).toBe('Hi. Hello.');
    expect(heard.turns.map((t) => t.speaker)).toEqual(speakers);
  });

  it.each<[string, boolean, boolean, Record<string, string>[], string[]]>([
    [
      'asks for the voices when separation is wanted',
      true,
      true,
      [{ model: 'gpt-4o-transcribe-diarize', response_format: 'diarized_json', chunking_strategy: 'auto' }],
      ['A', 'B'],
    ],
    [
      'asks again for plain text when the server does not know the separating request',
      true,
      false,
      [
        { model: 'gpt-4o-transcribe-diarize', response_format: 'diarized_json', chunking_strategy: 'auto' },
        { model: 'whisper-1', response_format: 'json' },
      ],
      [],
    ],
    [
      'asks for plain text only when separation is not wanted',
      false,
      true,
      [{ model: 'whisper-1', response_format: 'json' }],
      [],
    ],
  ])('%s', async (_, separate, knows, requests, speakers) => {
    said = A_COUPLE;
    knowsSeparation = knows;
    const words = await transcribeTurns(Buffer.from('opus bytes'), endpoint, 'audio/webm', separate);
    expect(heard.map((h) => h.fields)).toEqual(requests);
    expect(words.text).toBe('We argued. I felt unheard.');
    expect(words.turns.map((t) => t.speaker)).toEqual(speakers);
  });

  it.each<[string, string, boolean, object]>([
    [
      'a couple session with turns',
      'true',
      true,
      { enabled: true, fallback: false, speakerLabels: ['Speaker 1', 'Speaker 2'] },
    ],
    ['a couple session the server cannot separate', 'true', false, { enabled: false, fallback: true, segments: [] }],
    ['an individual session', 'false', true, { enabled: false, fallback: false, segments: [] }],
  ])('answers the audio import of %s', async (_, wanted, knows, expected) => {
    said = A_COUPLE;
    knowsSeparation = knows;
    const imported = await postRecording(
      '/ai/audio-import',
      'file',
      'session.webm',
      { mode: 'ongoing', caseType: 'couple' },
      // The separation choice may come after the file; it still counts.
      { diarize: wanted },
    );
    expect(imported.status).toBe(200);
    expect(imported.body.transcript).toBe('We argued. I felt unheard.');
    expect(imported.body.diarization).toMatchObject(expected);
  });
});

describe('a recording uploaded in pieces', () => {
  let app: FastifyInstance;
  let headers: Record<string, string>;
  beforeEach(() => {
    app = buildServer(testConfig({ speechEndpoint: endpoint }));
    headers = bearerOf(app, makeClinician(app.db));
  });
  afterEach(() => app.close());

  const call = (method: 'GET' | 'POST', url: string, payload?: object, as = headers) =>
    app.inject({ method, url: `/api${url}`, headers: as, ...(payload && { payload }) });

  async function uploaded(audio = Buffer.from('a couple session in webm')): Promise<string> {
    const start = (await call('POST', '/ai/audio-uploads', { size: audio.length, mime_type: 'audio/webm' })).json();
    await app.inject({
      method: 'PUT',
      url: `/api/ai/audio-uploads/${start.id}?offset=0`,
      headers: { ...headers, 'content-type': 'application/octet-stream' },
      payload: audio,
    });
    return start.id as string;
  }

  const stored = () =>
    app.db
      .prepare('SELECT (SELECT COUNT(*) FROM scribe_audio_uploads) + (SELECT COUNT(*) FROM scribe_audio_chunks)')
      .pluck()
      .get();

  it.each<[string, () => void, number, string, boolean]>([
    ['the speech server is down', () => (hangUp = true), 502, SPEECH_FAILED, true],
    [
      'the speech server fails',
      () => (answer = { status: 503, body: '{"error":"overloaded"}' }),
      502,
      SPEECH_FAILED,
      true,
    ],
    ['the speech server answers no JSON', () => (answer = { status: 200, body: '<html>' }), 502, SPEECH_FAILED, true],
    ['the recording holds no speech', () => (said = { text: ' ' }), 422, NO_WORDS, false],
  ])(
    'when %s, the upload is kept for a retry only while it may still give words',
    async (_, fail, status, sentence, kept) => {
      const id = await uploaded();
      fail();
      const failed = await call('POST', `/ai/audio-uploads/${id}/import`, { mode: 'ongoing', diarize: 'true' });
      expect([failed.statusCode, failed.json().error]).toEqual([status, sentence]);

      // The service recovers; the clinician tries again with the same upload, sending nothing anew.
      answer = null;
      hangUp = false;
      said = A_COUPLE;
      const retried = await call('POST', `/ai/audio-uploads/${id}/import`, { mode: 'ongoing', diarize: 'true' });
      if (!kept) {
        expect(retried.statusCode).toBe(404);
        expect(stored()).toBe(0);
        return;
      }
      expect(retried.statusCode).toBe(200);
      expect(retried.json().diarization.speakerLabels).toEqual(['Speaker 1', 'Speaker 2']);
      expect(heard.at(-1)!.body).toContain('a couple session in webm');
      // Transcribed: the voice is gone from the service.
      expect((await call('GET', `/ai/audio-uploads/${id}`)).statusCode).toBe(404);
      expect(stored()).toBe(0);
    },
  );

  it('keeps an upload from other clinicians and for an hour after its last piece only', async () => {
    const id = await uploaded();
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call('POST', `/ai/audio-uploads/${id}/import`, {}, other)).statusCode).toBe(404);
    expect(heard).toEqual([]);

    expect(dropExpiredUploads(app.db, new Date(Date.now() + UPLOAD_LIFETIME_MS - 60_000))).toBe(0);
    expect((await call('GET', `/ai/audio-uploads/${id}`)).json().received).toBe(24);
    expect(dropExpiredUploads(app.db, new Date(Date.now() + UPLOAD_LIFETIME_MS + 1000))).toBe(1);
    expect(stored()).toBe(0);
    expect((await call('POST', `/ai/audio-uploads/${id}/import`, {})).json()).toEqual({
      error: 'This upload has expired. Start the upload again.',
    });
  });

  it('forgets a discarded upload, but only its owner can discard it', async () => {
    const id = await uploaded();
    const other = bearerOf(app, makeClinician(app.db));
    const discard = (as: Record<string, string>) =>
      app.inject({ method: 'DELETE', url: `/api/ai/audio-uploads/${id}`, headers: as });
    expect((await discard(other)).statusCode).toBe(204);
    expect((await call('GET', `/ai/audio-uploads/${id}`)).statusCode).toBe(200);
    expect((await discard(headers)).statusCode).toBe(204);
    expect(stored()).toBe(0);
  });

  it('refuses an upload past its lifetime even before the sweep has run', async () => {
    const id = await uploaded();
    app.db.prepare('UPDATE scribe_audio_uploads SET expires_at = ?').run(new Date(Date.now() - 1000).toISOString());
    expect((await call('POST', `/ai/audio-uploads/${id}/import`, {})).statusCode).toBe(404);
    expect(heard).toEqual([]);
  });
});
