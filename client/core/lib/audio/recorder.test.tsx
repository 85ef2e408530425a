import { Mp3Encoder } from '@breezystack/lamejs';
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { extensionOf, useRecording, type Recording } from './recorder';
import { toPcm16 } from './sampleRecorder';

// The MP3 encoder as it ships, unless a test makes it refuse to start.
const lame = vi.hoisted(() => ({ refuses: false }));
vi.mock('@breezystack/lamejs', async (load) => {
  const real = await load<typeof import('@breezystack/lamejs')>();
  class Encoder extends real.Mp3Encoder {
    constructor(channels: number, rate: number, kbps: number) {
      if (lame.refuses) throw new Error('the encoder did not start');
      super(channels, rate, kbps);
    }
  }
  return { ...real, Mp3Encoder: Encoder };
});

// The media pieces the hook touches, small enough to say what each test gives the page.
class FakeTrack {
  stopped = false;
  private listeners: (() => void)[] = [];
  stop() {
    this.stopped = true;
  }
  addEventListener(_: string, listener: () => void) {
    this.listeners.push(listener);
  }
  end() {
    for (const listener of this.listeners) listener();
  }
}
class FakeStream {
  constructor(
    readonly audio: FakeTrack[],
    readonly video: FakeTrack[] = [],
  ) {}
  getAudioTracks = () => this.audio;
  getVideoTracks = () => this.video;
  getTracks = () => [...this.audio, ...this.video];
}
class FakeRecorder {
  static last: FakeRecorder | null = null;
  static bytes = 'opus';
  static failStop = false;
  static isTypeSupported: (type: string) => boolean = (type) => type === 'audio/webm';
  state: 'inactive' | 'recording' = 'inactive';
  mimeType = 'audio/webm';
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor() {
    FakeRecorder.last = this;
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    if (FakeRecorder.failStop) throw new Error('stop');
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(FakeRecorder.bytes ? [FakeRecorder.bytes] : []) });
    setTimeout(() => this.onstop?.(), 0);
  }
}
class FakeTap {
  onaudioprocess: ((event: { inputBuffer: { getChannelData: () => Float32Array } }) => void) | null = null;
  connect = () => undefined;
  disconnect = () => undefined;
  play(samples: number[]) {
    const data = Float32Array.from(samples);
    this.onaudioprocess?.({ inputBuffer: { getChannelData: () => data } });
  }
}
class FakeContext {
  static last: FakeContext | null = null;
  readonly sampleRate: number;
  closed = false;
  tap = new FakeTap();
  destination = {};
  constructor(options?: { sampleRate?: number }) {
    this.sampleRate = options?.sampleRate ?? 48_000;
    FakeContext.last = this;
  }
  createMediaStreamDestination = () => ({ stream: {} });
  createAnalyser = () => ({ fftSize: 0, getByteTimeDomainData: () => undefined });
  createMediaStreamSource = () => ({ connect: () => undefined, disconnect: () => undefined });
  createScriptProcessor = () => this.tap;
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

let mic: FakeStream;
let share: FakeStream | null;
const getUserMedia = vi.fn(() => Promise.resolve(mic));
const getDisplayMedia = vi.fn(() => (share ? Promise.resolve(share) : Promise.reject(new DOMException('no', 'NotAllowedError'))));

beforeEach(() => {
  mic = new FakeStream([new FakeTrack()]);
  share = null;
  FakeRecorder.bytes = 'opus';
  FakeRecorder.failStop = false;
  FakeRecorder.last = null;
  FakeRecorder.isTypeSupported = (type: string) => type === 'audio/webm';
  lame.refuses = false;
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('requestAnimationFrame', () => 1);
  vi.stubGlobal('cancelAnimationFrame', () => undefined);
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: { getUserMedia, getDisplayMedia } });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function setup(options: { withCall?: boolean; maxSeconds?: number } = {}) {
  const recordings: Recording[] = [];
  const failures: string[] = [];
  const hook = renderHook(() =>
    useRecording({ ...options, onRecording: (r) => void recordings.push(r), onFailure: (sentence) => void failures.push(sentence) }),
  );
  return { hook, recordings, failures };
}

describe('useRecording', () => {
  it('records the microphone and hands the recording over when stopped, closing every track', async () => {
    const { hook, recordings, failures } = setup();
    await act(async () => expect(await hook.result.current.start()).toBe(true));
    expect(hook.result.current.state).toBe('recording');
    expect(hook.result.current.callAudio).toBe('mic-only');
    await act(() => hook.result.current.stop());
    expect(hook.result.current.state).toBe('idle');
    expect(recordings).toHaveLength(1);
    expect(recordings[0]!.type).toBe('audio/webm');
    expect(recordings[0]!.blob.size).toBeGreaterThan(0);
    expect(failures).toEqual([]);
    expect(mic.audio[0]!.stopped).toBe(true);
  });

  it.each([
    [
      'the browser has neither a recorder nor an audio graph',
      () => {
        vi.stubGlobal('MediaRecorder', undefined);
        vi.stubGlobal('AudioContext', undefined);
      },
      'This browser does not support recording.',
      false,
    ],
    [
      'the microphone is refused',
      () => getUserMedia.mockRejectedValueOnce(new DOMException('no', 'NotAllowedError')),
      'Microphone access was blocked.',
      false,
    ],
    ['the microphone gives no audio track', () => (mic = new FakeStream([])), 'No audio was captured. Try again.', true],
    ['the recorder cannot be built', () => vi.stubGlobal('AudioContext', undefined), 'Could not start the recorder in this browser.', true],
  ])('does not start when %s, and says why', async (_, arrange, sentence, opened) => {
    arrange();
    const { hook, failures } = setup();
    await act(async () => expect(await hook.result.current.start()).toBe(false));
    expect(hook.result.current.state).toBe('idle');
    expect(failures).toHaveLength(1);
    expect(failures[0]).toContain(sentence);
    // Whatever was opened is closed again.
    for (const track of mic.getTracks()) expect(track.stopped).toBe(opened);
  });

  /** What the encoder makes of these samples in one go, as a recording stopped at their end should hold. */
  const oneShotMp3 = (samples: Float32Array) => {
    const encoder = new Mp3Encoder(1, 16_000, 32);
    return new Blob([encoder.encodeBuffer(toPcm16(samples)), encoder.flush()] as BlobPart[]).arrayBuffer();
  };

  /** Records these blocks of samples, as the audio graph hands them over, and gives the one recording made. */
  const recordBlocks = async (blocks: ArrayLike<number>[]) => {
    const { hook, recordings, failures } = setup();
    await act(async () => expect(await hook.result.current.start()).toBe(true));
    for (const block of blocks) FakeContext.last!.tap.play(Array.from(block));
    await act(() => hook.result.current.stop());
    expect(failures).toEqual([]);
    expect(recordings).toHaveLength(1);
    return recordings[0]!;
  };

  it.each([
    ['whose recorder encodes none of the formats', () => (FakeRecorder.isTypeSupported = () => false)],
    ['without a recorder', () => vi.stubGlobal('MediaRecorder', undefined)],
  ])('records MP3 at the speech rate in an engine %s', async (_, arrange) => {
    arrange();
    const recording = await recordBlocks([[0, 0.5, -1, 2], [-2]]);
    // A recorder left to pick its own format is never built: the engine may refuse it only later.
    expect(FakeRecorder.last).toBeNull();
    expect(recording.type).toBe('audio/mpeg');
    expect(recording.blob.type).toBe('audio/mpeg');
    expect(extensionOf(recording.type)).toBe('mp3');
    const bytes = new Uint8Array(await recording.blob.arrayBuffer());
    // MPEG-2 layer III, 32 kbit/s, 16 kHz, one channel.
    expect([...bytes.subarray(0, 4)].map((b) => b.toString(16))).toEqual(['ff', 'f3', '48', 'c4']);
    expect(bytes).toEqual(new Uint8Array(await oneShotMp3(Float32Array.from([0, 0.5, -1, 2, -2]))));
  });

  it('writes an MP3 recording longer than one held part as one encoding of all its samples would', async () => {
    FakeRecorder.isTypeSupported = () => false;
    // 25 seconds, so the encoded audio is handed to two parts before the stop writes the rest.
    const samples = Float32Array.from(
      { length: Math.ceil((25 * 16_000) / 4096) * 4096 },
      (_, i) => 0.3 * Math.sin(i / 9) + 0.1 * Math.sin(i / 97),
    );
    const blocks = Array.from({ length: samples.length / 4096 }, (_, i) => samples.subarray(i * 4096, (i + 1) * 4096));
    const recording = await recordBlocks(blocks);
    expect(new Uint8Array(await recording.blob.arrayBuffer())).toEqual(new Uint8Array(await oneShotMp3(samples)));
  });

  it('records WAV at the speech rate where the MP3 encoder will not start', async () => {
    FakeRecorder.isTypeSupported = () => false;
    lame.refuses = true;
    const recording = await recordBlocks([[0, 0.5, -1, 2], [-2]]);
    expect(recording.type).toBe('audio/wav');
    const bytes = new DataView(await recording.blob.arrayBuffer());
    const text = (at: number) => String.fromCharCode(...new Uint8Array(bytes.buffer, at, 4));
    expect([text(0), text(8), text(36)]).toEqual(['RIFF', 'WAVE', 'data']);
    expect(bytes.getUint16(22, true)).toBe(1); // one channel
    expect(bytes.getUint32(24, true)).toBe(16_000);
    expect(bytes.getUint16(34, true)).toBe(16);
    // Every sample, in order, with the out-of-range ones clipped to full scale.
    const samples = Array.from({ length: bytes.getUint32(40, true) / 2 }, (_, i) => bytes.getInt16(44 + i * 2, true));
    expect(samples).toEqual([0, 16384, -32768, 32767, -32768]);
  });

  it('writes a WAV recording longer than one held part whole and in order', async () => {
    FakeRecorder.isTypeSupported = () => false;
    lame.refuses = true;
    // 25 seconds in blocks of 4,096 samples, each block's samples all equal to its number.
    const blocks = Math.ceil((25 * 16_000) / 4096);
    const recording = await recordBlocks(Array.from({ length: blocks }, (_, block) => Array<number>(4096).fill(block / 32_768)));
    const bytes = new DataView(await recording.blob.arrayBuffer());
    expect(bytes.getUint32(40, true)).toBe(blocks * 4096 * 2);
    expect(bytes.getUint32(4, true)).toBe(36 + blocks * 4096 * 2);
    const blockAt = (sample: number) => bytes.getInt16(44 + sample * 2, true);
    expect([blockAt(0), blockAt(4096 * 40), blockAt(4096 * 41 - 1), blockAt(blocks * 4096 - 1)]).toEqual([0, 40, 40, blocks - 1]);
  });

  it.each([
    ['MP3', false],
    ['WAV', true],
  ])('reports an empty %s recording instead of handing it over', async (_, refuses) => {
    FakeRecorder.isTypeSupported = () => false;
    lame.refuses = refuses;
    const { hook, recordings, failures } = setup();
    await act(async () => void (await hook.result.current.start()));
    await act(() => hook.result.current.stop());
    expect(recordings).toEqual([]);
    expect(failures).toEqual(['No audio was captured. Try again.']);
  });

  it('reports an empty recording instead of handing it over', async () => {
    FakeRecorder.bytes = '';
    const { hook, recordings, failures } = setup();
    await act(async () => void (await hook.result.current.start()));
    await act(() => hook.result.current.stop());
    expect(recordings).toEqual([]);
    expect(failures).toEqual(['No audio was captured. Try again.']);
  });

  it('reports a recorder that will not stop and returns to idle', async () => {
    const { hook, failures } = setup();
    await act(async () => void (await hook.result.current.start()));
    FakeRecorder.failStop = true;
    await act(() => hook.result.current.stop());
    expect(hook.result.current.state).toBe('idle');
    expect(failures).toEqual(['Could not stop the recording cleanly.']);
  });

  it('keeps the recording when the time limit stops it', async () => {
    vi.useFakeTimers();
    const { hook, recordings } = setup({ maxSeconds: 180 });
    await act(async () => void (await hook.result.current.start()));
    await act(async () => void (await vi.advanceTimersByTimeAsync(181_000)));
    expect(hook.result.current.state).toBe('idle');
    expect(recordings).toHaveLength(1);
  });

  it.each([
    ['a tab with its audio', () => (share = new FakeStream([new FakeTrack()], [new FakeTrack()])), 'with-call'],
    ['a tab without audio', () => (share = new FakeStream([], [new FakeTrack()])), 'tab-without-audio'],
    ['nothing', () => (share = null), 'not-shared'],
  ])('says what a call recording holds when the clinician shares %s', async (_, arrange, held) => {
    arrange();
    const { hook } = setup({ withCall: true });
    await act(async () => void (await hook.result.current.start()));
    expect(hook.result.current.callAudio).toBe(held);
    for (const track of share?.video ?? []) expect(track.stopped).toBe(true);
  });

  it('keeps the recording when the shared call ends', async () => {
    share = new FakeStream([new FakeTrack()], [new FakeTrack()]);
    const { hook, recordings } = setup({ withCall: true });
    await act(async () => void (await hook.result.current.start()));
    await act(async () => {
      share!.audio[0]!.end();
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    expect(recordings).toHaveLength(1);
    expect(share.audio[0]!.stopped).toBe(true);
  });

  it('throws the recording away on cancel and when the page goes away', async () => {
    const { hook, recordings, failures } = setup();
    await act(async () => void (await hook.result.current.start()));
    await act(() => hook.result.current.cancel());
    await act(async () => void (await hook.result.current.start()));
    hook.unmount();
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(recordings).toEqual([]);
    expect(failures).toEqual([]);
    expect(mic.audio[0]!.stopped).toBe(true);
  });
});
