import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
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

interface Heard {
  path: string;
  body: string;
}

/** A speech-to-text server that answers every recording with the status and body it is given. */
let server: Server;
let endpoint: string;
let answer: { status: number; body: string };
let heard: Heard[];
beforeEach(async () => {
  heard = [];
  answer = { status: 200, body: JSON.stringify({ text: '  Client slept better this week.  ' }) };
  server = createServer((request, response) => {
    const parts: Buffer[] = [];
    request.on('data', (part: Buffer) => parts.push(part));
    request.on('end', () => {
      heard.push({ path: request.url ?? '', body: Buffer.concat(parts).toString('latin1') });
      response.writeHead(answer.status, { 'content-type': 'application/json' }).end(answer.body);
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

  it('sends any other recording to the speech service as a named file and takes its words', async () => {
    expect(await transcribe(Buffer.from('opus bytes'), endpoint, 'audio/ogg;codecs=opus')).toBe(
      'Client slept better this week.',
    );
    expect(heard).toHaveLength(1);
    expect(heard[0]!.path).toBe('/v1/audio/transcriptions');
    expect(heard[0]!.body).toContain('filename="recording.ogg"');
    expect(heard[0]!.body).toContain('opus bytes');
    expect(heard[0]!.body).toContain('whisper-1');
  });

  it.each<[string, () => void, number, string]>([
    ['without a speech service', () => (endpoint = null as unknown as string), 503, NO_SPEECH_SERVICE],
    ['when the service fails', () => (answer = { status: 500, body: '{"error":"boom"}' }), 502, SPEECH_FAILED],
    ['when the service answers no JSON', () => (answer = { status: 200, body: 'not json' }), 502, SPEECH_FAILED],
    ['when it heard no words', () => (answer = { status: 200, body: '{"text":"   "}' }), 422, NO_WORDS],
  ])('refuses with a sentence %s', async (_, arrange, status, sentence) => {
    arrange();
    expect(await refusal(transcribe(Buffer.from('opus bytes'), endpoint))).toEqual([status, sentence]);
  });

  it('drafts dictated sections from the speech service’s words', async () => {
    answer = {
      status: 200,
      body: JSON.stringify({
        text: 'Client reported two panic attacks. We practiced paced breathing. Plan: keep a panic log.',
      }),
    };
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
    const heard = await transcribeTurns(Buffer.from('opus bytes'), endpoint);
    expect(heard.text).toBe('Hi. Hello.');
    expect(heard.turns.map((t) => t.speaker)).toEqual(speakers);
  });

  it.each<[string, string, boolean, object]>([
    [
      'a couple session with turns',
      'true',
      true,
      { enabled: true, fallback: false, speakerLabels: ['Speaker 1', 'Speaker 2'] },
    ],
    ['a couple session without turns', 'true', false, { enabled: false, fallback: true, segments: [] }],
    ['an individual session', 'false', true, { enabled: false, fallback: false, segments: [] }],
  ])('answers the audio import of %s', async (_, wanted, withTurns, expected) => {
    answer = {
      status: 200,
      body: JSON.stringify({
        text: 'We argued. I felt unheard.',
        ...(withTurns && {
          segments: [
            { speaker: 'A', text: 'We argued.' },
            { speaker: 'B', text: 'I felt unheard.' },
          ],
        }),
      }),
    };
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
