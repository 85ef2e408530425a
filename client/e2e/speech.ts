import { writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from '@playwright/test';
import { CHROMIUM } from './chromium';
import { startOwnService } from './support';

/** Two seconds of a 440 Hz tone, 16-bit mono WAV: what the fake microphone plays. */
function toneWav(): Buffer {
  const rate = 16_000;
  const samples = rate * 2;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0, 'ascii');
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8, 'ascii');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36, 'ascii');
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return wav;
}
const TONE = path.join(tmpdir(), 'nuvo-e2e-dictation-tone.wav');
writeFileSync(TONE, toneWav());

/** A browser whose microphone is granted and plays the tone above. */
export const FAKE_MICROPHONE = {
  launchOptions: {
    ...CHROMIUM,
    args: [
      ...(CHROMIUM.args ?? []),
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${TONE}`,
    ],
  },
  permissions: ['microphone'],
};

export interface SpeechService {
  baseURL: string;
  /** Each recording heard, with the answer format it was asked for ("json" or "diarized_json"). */
  recordings: { type: string; bytes: number; format: string }[];
}

/**
 * The speech server's answer to one request: the text for "json"; for "diarized_json" also the
 * "segments", each with its speaker and times. A server given no `turns` does not separate voices
 * and refuses that format, as a plain speech-to-text server does.
 */
function speechAnswer(format: string, words: string, turns?: { speaker: string; text: string }[]): [number, unknown] {
  if (format === 'json') return [200, { text: words }];
  if (format === 'diarized_json' && turns)
    return [
      200,
      {
        text: words,
        segments: turns.map((turn, i) => ({
          type: 'transcript.text.segment',
          id: `seg_${i}`,
          speaker: turn.speaker,
          start: i * 3,
          end: i * 3 + 2.5,
          text: turn.text,
        })),
      },
    ];
  return [400, { error: { message: `response_format ${format} is not supported` } }];
}

/**
 * Tests against their own service, started with a speech-to-text server of the test's own that
 * hears `words` in every recording (told apart into `turns` when given, as a speech service that
 * separates voices answers): the recording the browser makes from its fake microphone
 * differs every run, so no fixed bytes could name it.
 */
export function withSpeechService(words: string, turns?: { speaker: string; text: string }[]) {
  return test.extend<object, { speech: SpeechService }>({
    speech: [
      // Playwright reads the fixtures a fixture needs from this pattern; this one needs none.
      // eslint-disable-next-line no-empty-pattern
      async ({}, provide) => {
        const recordings: SpeechService['recordings'] = [];
        const speech = createHttpServer((request, response) => {
          const parts: Buffer[] = [];
          request.on('data', (part: Buffer) => parts.push(part));
          request.on('end', () => {
            const body = Buffer.concat(parts);
            const text = body.toString('latin1');
            const type = /Content-Type: (audio\/[\w.+-]+)/.exec(text)?.[1] ?? '';
            const format = /name="response_format"\r\n\r\n([^\r]*)\r\n/.exec(text)?.[1] ?? '';
            recordings.push({ type, bytes: body.length, format });
            const [status, answer] = speechAnswer(format, words, turns);
            response.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(answer));
          });
        });
        await new Promise<void>((resolve) => speech.listen(0, '127.0.0.1', resolve));
        const speechPort = (speech.address() as AddressInfo).port;
        const here = path.dirname(fileURLToPath(import.meta.url));
        const { baseURL, stop } = await startOwnService([
          ...['--client-dist', path.resolve(here, '..', 'dist')],
          ...['--speech-endpoint', `http://127.0.0.1:${speechPort}`],
        ]);
        await provide({ baseURL, recordings });
        stop();
        await new Promise((resolve) => speech.close(resolve));
      },
      { scope: 'worker' },
    ],
    baseURL: async ({ speech }, provide) => provide(speech.baseURL),
  });
}
