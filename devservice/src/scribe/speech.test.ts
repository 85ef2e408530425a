import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, testConfig } from '../testing.js';
import { NO_SPEECH_SERVICE, NO_WORDS, SPEECH_FAILED, testRecording, transcribe } from './speech.js';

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
    const app = buildServer(testConfig({ speechEndpoint: endpoint }));
    try {
      const boundary = '----nuvo-dictation';
      const payload = Buffer.concat([
        Buffer.from(
          `--${boundary}\r\nContent-Disposition: form-data; name="audio"; filename="dictation.webm"\r\nContent-Type: audio/webm\r\n\r\n`,
        ),
        Buffer.from('webm bytes'),
        Buffer.from(`\r\n--${boundary}--\r\n`),
      ]);
      const dictated = await app.inject({
        method: 'POST',
        url: '/api/ai/dictate-session',
        headers: {
          ...bearerOf(app, makeClinician(app.db)),
          'content-type': `multipart/form-data; boundary=${boundary}`,
        },
        payload,
      });
      expect(dictated.statusCode).toBe(200);
      expect(dictated.json().transcript).toBe(
        'Client reported two panic attacks. We practiced paced breathing. Plan: keep a panic log.',
      );
      expect(dictated.json().sections.plan).toContain('keep a panic log');
      expect(heard[0]!.body).toContain('filename="recording.webm"');
    } finally {
      await app.close();
    }
  });
});
