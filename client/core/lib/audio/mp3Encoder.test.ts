import { Mp3Encoder } from '@breezystack/lamejs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadMp3Encoder, MP3_TYPE, mp3Encoder, sampleEncoder } from './mp3Encoder';
import { toPcm16, WAV_TYPE } from './sampleRecorder';

// Bit rates (kbit/s) by index, and sample rates by index, for layer III of each MPEG version.
const BITRATES = {
  1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
  2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
};
const RATES = { 1: [44_100, 48_000, 32_000], 2: [22_050, 24_000, 16_000], 2.5: [11_025, 12_000, 8000] };

interface Frame {
  version: 1 | 2 | 2.5;
  sampleRate: number;
  kbps: number;
  mono: boolean;
  samples: number;
}

/**
 * Every frame of a layer III stream, read from its headers. Throws on anything that is not a
 * frame where one should start, so a stream that parses tiles its file exactly.
 */
function mp3Frames(bytes: Uint8Array): Frame[] {
  const frames: Frame[] = [];
  let at = 0;
  while (at < bytes.length) {
    const [b0, b1, b2, b3] = [bytes[at]!, bytes[at + 1]!, bytes[at + 2]!, bytes[at + 3]!];
    if (b0 !== 0xff || (b1 & 0xe0) !== 0xe0) throw new Error(`no frame sync at byte ${at}`);
    const version = ({ 0: 2.5, 2: 2, 3: 1 } as const)[((b1 >> 3) & 3) as 0 | 2 | 3];
    if (!version || ((b1 >> 1) & 3) !== 1) throw new Error(`not MPEG layer III at byte ${at}`);
    const kbps = BITRATES[version === 1 ? 1 : 2][b2 >> 4]!;
    const sampleRate = RATES[version][(b2 >> 2) & 3]!;
    const padding = (b2 >> 1) & 1;
    const samples = version === 1 ? 1152 : 576;
    const length = Math.floor(((samples / 8) * kbps * 1000) / sampleRate) + padding;
    frames.push({ version, sampleRate, kbps, mono: b3 >> 6 === 3, samples });
    at += length;
  }
  if (at !== bytes.length) throw new Error('the last frame is cut short');
  return frames;
}

/** Speech-like test audio: a voiced tone with a slower swell and a little noise, in blocks as a script processor gives them. */
function speech(seconds: number, rate: number): Float32Array[] {
  const all = Float32Array.from({ length: seconds * rate }, (_, i) => {
    const t = i / rate;
    return 0.4 * Math.sin(2 * Math.PI * 180 * t) * (0.6 + 0.4 * Math.sin(2 * Math.PI * 3 * t)) + 0.05 * (Math.random() - 0.5);
  });
  return Array.from({ length: Math.ceil(all.length / 4096) }, (_, i) => all.subarray(i * 4096, (i + 1) * 4096));
}

async function encode(rate: number, blocks: Float32Array[]): Promise<Uint8Array> {
  const encoder = mp3Encoder(Mp3Encoder, rate);
  const parts = blocks.map((block) => new Blob([encoder.encode(toPcm16(block))]));
  return new Uint8Array(await encoder.finish(parts, 0).arrayBuffer());
}

afterEach(() => {
  vi.doUnmock('@breezystack/lamejs');
  vi.resetModules();
});

describe('mp3Encoder', () => {
  it.each([
    // The speech rate, and the rate of an engine that will not run its audio at it (which the
    // encoder brings down to the most its bit rate carries well).
    [16_000, 16_000],
    [48_000, 22_050],
  ])('writes %i Hz audio as a mono MP3 stream of the same length', async (rate, written) => {
    const seconds = 7;
    const frames = mp3Frames(await encode(rate, speech(seconds, rate)));
    expect(new Set(frames.map((f) => JSON.stringify([f.version, f.sampleRate, f.kbps, f.mono])))).toEqual(
      new Set([JSON.stringify([2, written, 32, true])]),
    );
    // The encoder adds its own short delay and fills the last frame: a frame or two, no more.
    const duration = frames.reduce((sum, f) => sum + f.samples, 0) / written;
    expect(duration).toBeGreaterThanOrEqual(seconds);
    expect(duration - seconds).toBeLessThan(0.2);
  });

  it('writes a recording too short to fill a frame as a whole frame', async () => {
    const frames = mp3Frames(await encode(16_000, [Float32Array.from({ length: 100 }, () => 0.2)]));
    expect(frames.length).toBeGreaterThan(0);
  });
});

describe('sampleEncoder', () => {
  class Refusing {
    constructor() {
      throw new Error('the encoder did not start');
    }
  }
  it.each([
    ['the encoder loaded', Mp3Encoder, 16_000, MP3_TYPE],
    ['the encoder did not load', null, 16_000, WAV_TYPE],
    ['the encoder would not start', Refusing as unknown as typeof Mp3Encoder, 16_000, WAV_TYPE],
    ['the audio runs at a rate MP3 cannot carry', Mp3Encoder, 96_000, WAV_TYPE],
  ])('writes a recording when %s', (_, Encoder, rate, type) => {
    expect(sampleEncoder(Encoder, rate).mimeType).toBe(type);
  });

  it('finds no encoder where the library cannot load, instead of failing the recording', async () => {
    vi.doMock('@breezystack/lamejs', () => {
      throw new Error('Failed to fetch dynamically imported module');
    });
    const { loadMp3Encoder: load } = await import('./mp3Encoder');
    expect(await load()).toBeNull();
  });

  it('loads the encoder where the library is there', async () => {
    expect(await loadMp3Encoder()).toBe(Mp3Encoder);
  });
});
