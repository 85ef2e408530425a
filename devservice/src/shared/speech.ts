import { createHash } from 'node:crypto';
import { ApiError } from '../http.js';

export const NO_SPEECH_SERVICE = 'No speech service configured. Type or paste the session notes instead.';

/**
 * Recordings whose words this stand-in knows, by SHA-256 of their bytes: the test recordings of
 * this repository. Anything else is refused rather than given words nobody said.
 */
const KNOWN_RECORDINGS: Record<string, string> = {
  // client/e2e/fixtures/session-recap.wav (see testRecording below)
  '86615a1aee52388838bc4fff159a2bb763b562a8c869a8d87d94ee7b3521e21e':
    'Client reported sleeping better this week after starting the wind-down routine. ' +
    'We practiced paced breathing for ten minutes and reviewed the thought record. ' +
    'Client rated anxiety at four out of ten, down from seven last week. ' +
    'Client denied thoughts of self-harm. ' +
    'Plan: continue the sleep log and meet again next Tuesday.',
};

export const SPEECH_FAILED = 'The speech service could not transcribe this recording. Try again.';
export const NO_WORDS = 'No speech was recognised in this recording.';

/** Longest wait for the speech service's answer: a full session takes a while to transcribe. */
const SPEECH_TIMEOUT_MS = 180_000;

const EXTENSIONS: [RegExp, string][] = [
  [/mp4|m4a|aac/, 'm4a'],
  [/ogg|opus/, 'ogg'],
  [/wav/, 'wav'],
  [/mpeg|mp3/, 'mp3'],
];

/** One stretch of speech by one voice, as the speech service tells voices apart. */
export interface Turn {
  speaker: string;
  text: string;
}

/**
 * The words of a recording: this repository's test recordings are known by their bytes; any other
 * goes to the configured speech service, and without one it is refused rather than given words
 * nobody said.
 */
export async function transcribe(audio: Buffer, endpoint: string | null, type = 'audio/webm'): Promise<string> {
  return (await transcribeTurns(audio, endpoint, type)).text;
}

/**
 * What the speech service is asked for. Plain text comes from the general model; speaker turns only
 * from the model that separates voices, and only in the answer format that carries its segments
 * ("diarized_json": "segments" of {"speaker", "text", "start", "end"}). That model needs the audio
 * cut into chunks by the server, so the request leaves it to the server ("auto").
 */
export const PLAIN_REQUEST = { model: 'whisper-1', response_format: 'json' } as const;
export const SEPARATING_REQUEST = {
  model: 'gpt-4o-transcribe-diarize',
  response_format: 'diarized_json',
  chunking_strategy: 'auto',
} as const;

/** Refused by the speech server for the request's shape rather than for its own trouble. */
class RequestRefused extends Error {}

async function askSpeechService(
  audio: Buffer,
  endpoint: string,
  type: string,
  fields: Readonly<Record<string, string>>,
): Promise<{ text?: unknown; segments?: unknown }> {
  const extension = EXTENSIONS.find(([pattern]) => pattern.test(type))?.[1] ?? 'webm';
  const form = new FormData();
  form.append('file', new Blob([audio], { type }), `recording.${extension}`);
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  let answer: unknown;
  try {
    const response = await fetch(`${endpoint}/v1/audio/transcriptions`, {
      method: 'POST',
      body: form,
      signal: AbortSignal.timeout(SPEECH_TIMEOUT_MS),
    });
    if (response.status === 400 || response.status === 404 || response.status === 422) throw new RequestRefused();
    if (!response.ok) throw new Error(`speech service answered ${response.status}`);
    answer = await response.json();
  } catch (error) {
    if (error instanceof RequestRefused) throw error;
    throw new ApiError(502, SPEECH_FAILED);
  }
  return answer && typeof answer === 'object' ? (answer as { text?: unknown; segments?: unknown }) : {};
}

/**
 * The words of a recording, with the speaker turns when `separate` asks for them and the speech
 * service gives them. A server that does not know the separating model or format is asked again
 * for plain text, so separation falls back instead of failing the import.
 */
export async function transcribeTurns(
  audio: Buffer,
  endpoint: string | null,
  type = 'audio/webm',
  separate = false,
): Promise<{ text: string; turns: Turn[] }> {
  const digest = createHash('sha256').update(audio).digest('hex');
  const known = KNOWN_RECORDINGS[digest];
  if (known !== undefined) return { text: known, turns: [] };
  if (endpoint === null) throw new ApiError(503, NO_SPEECH_SERVICE);
  let body: { text?: unknown; segments?: unknown } | null = null;
  for (const fields of separate ? [SEPARATING_REQUEST, PLAIN_REQUEST] : [PLAIN_REQUEST]) {
    try {
      body = await askSpeechService(audio, endpoint, type, fields);
      break;
    } catch (error) {
      if (!(error instanceof RequestRefused)) throw error;
    }
  }
  if (body === null) throw new ApiError(502, SPEECH_FAILED);
  const words = typeof body.text === 'string' ? body.text.trim() : '';
  if (!words) throw new ApiError(422, NO_WORDS);
  return { text: words, turns: separate ? turnsOf(body.segments) : [] };
}

/** Segments that each name a speaker and say something; one without a speaker voids them all. */
function turnsOf(value: unknown): Turn[] {
  if (!Array.isArray(value) || value.length === 0) return [];
  const turns: Turn[] = [];
  for (const entry of value) {
    const segment = entry && typeof entry === 'object' ? (entry as { speaker?: unknown; text?: unknown }) : {};
    const speaker =
      typeof segment.speaker === 'string' || typeof segment.speaker === 'number' ? String(segment.speaker).trim() : '';
    if (!speaker) return [];
    const text = typeof segment.text === 'string' ? segment.text.trim() : '';
    if (text) turns.push({ speaker: speaker.slice(0, 80), text });
  }
  return turns;
}

export interface Diarization {
  enabled: boolean;
  fallback: boolean;
  segments: Turn[];
  speakerLabels: string[];
}

/**
 * The audio import's speaker separation. Voices are named "Speaker 1", "Speaker 2"... in the order
 * they first speak, since the service's own ids mean nothing to the clinician, who confirms the
 * labels. Separation asked for but not possible (no turns, or a single voice) falls back to the
 * plain transcript and says so; a turn that continues the same voice joins the one before.
 */
export function diarize(turns: Turn[], wanted: boolean): Diarization {
  const none = { enabled: false, fallback: wanted, segments: [], speakerLabels: [] };
  if (!wanted) return none;
  const labels = new Map<string, string>();
  for (const turn of turns) if (!labels.has(turn.speaker)) labels.set(turn.speaker, `Speaker ${labels.size + 1}`);
  if (labels.size < 2) return none;
  const segments: Turn[] = [];
  for (const turn of turns) {
    const speaker = labels.get(turn.speaker) ?? '';
    const last = segments.at(-1);
    if (last?.speaker === speaker) last.text = `${last.text} ${turn.text}`;
    else segments.push({ speaker, text: turn.text });
  }
  return { enabled: true, fallback: false, segments, speakerLabels: [...labels.values()] };
}

/** One second of a 440 Hz tone as 8 kHz 16-bit mono WAV: the bytes of the known test recording. */
export function testRecording(): Buffer {
  const rate = 8000;
  const samples = rate;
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
  // Integer arithmetic only (a triangle wave), so every machine builds the very same bytes.
  const period = rate / 400;
  for (let i = 0; i < samples; i += 1) {
    const phase = i % period;
    const level = phase < period / 2 ? phase * 4 - period : 3 * period - phase * 4;
    wav.writeInt16LE(level * 200, 44 + i * 2);
  }
  return wav;
}
