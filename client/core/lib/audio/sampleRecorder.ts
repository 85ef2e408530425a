/**
 * Records an audio stream from its samples, for engines whose MediaRecorder can encode none of the
 * compressed formats (the desktop window's engine on a system without the encoders). It mimics the
 * part of MediaRecorder the recording hook drives, so the hook treats both alike. What the samples
 * become is up to its encoder: MP3 where that loads (see mp3Encoder.ts), else 16-bit WAV.
 */

/** Speech services want no more than this; a lower rate keeps long sessions small. */
export const SPEECH_SAMPLE_RATE = 16_000;
export const WAV_TYPE = 'audio/wav';
/** Encoded bytes are handed to a Blob every this many seconds, so a long session is not all held as arrays. */
const SECONDS_PER_PART = 10;

/**
 * Turns samples into a file as they arrive, so a long session is never held as raw samples. One
 * encoder writes one recording.
 */
export interface SampleEncoder {
  readonly mimeType: string;
  /** The file's bytes for these samples; may be empty while the encoder gathers a whole frame. */
  encode(pcm: Int16Array<ArrayBuffer>): ArrayBufferView<ArrayBuffer>;
  /** The whole file from the encoded parts, in order, once the last samples are in. */
  finish(parts: Blob[], samples: number): Blob;
}

/** 16-bit PCM WAV (about 1.9 MB a minute at the speech rate): every engine can write it. */
export function wavEncoder(sampleRate: number): SampleEncoder {
  return {
    mimeType: WAV_TYPE,
    encode: (pcm) => pcm,
    finish: (parts, samples) => new Blob([wavHeader(samples * 2, sampleRate), ...parts], { type: WAV_TYPE }),
  };
}

/** The samples as 16-bit PCM: clipped, since a mixed mic and call can sum past full scale. */
export function toPcm16(samples: Float32Array): Int16Array<ArrayBuffer> {
  const pcm = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; i += 1) {
    const clipped = Math.max(-1, Math.min(1, samples[i]!));
    pcm[i] = Math.round(clipped < 0 ? clipped * 0x8000 : clipped * 0x7fff);
  }
  return pcm;
}

/**
 * The 44-byte header of a PCM WAV file. Written here rather than by a WAV library: those want every
 * sample in one array, which for a long session would hold the recording in memory several times over.
 */
export function wavHeader(dataBytes: number, sampleRate: number): ArrayBuffer {
  const header = new DataView(new ArrayBuffer(44));
  const text = (at: number, value: string) => [...value].forEach((c, i) => header.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  header.setUint32(4, 36 + dataBytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  header.setUint32(16, 16, true); // format block size
  header.setUint16(20, 1, true); // PCM
  header.setUint16(22, 1, true); // one channel
  header.setUint32(24, sampleRate, true);
  header.setUint32(28, sampleRate * 2, true); // bytes per second
  header.setUint16(32, 2, true); // bytes per sample frame
  header.setUint16(34, 16, true); // bits per sample
  text(36, 'data');
  header.setUint32(40, dataBytes, true);
  return header.buffer;
}

/** An audio context at the speech rate where the engine allows it, else at its own rate. */
export function speechAudioContext(): AudioContext {
  try {
    return new AudioContext({ sampleRate: SPEECH_SAMPLE_RATE });
  } catch {
    return new AudioContext();
  }
}

export class SampleRecorder {
  state: 'inactive' | 'recording' = 'inactive';
  readonly mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  private parts: Blob[] = [];
  private pending: ArrayBufferView<ArrayBuffer>[] = [];
  private pendingSamples = 0;
  private samples = 0;
  private readonly source: MediaStreamAudioSourceNode;
  private readonly tap: ScriptProcessorNode;

  constructor(
    private readonly context: AudioContext,
    stream: MediaStream,
    private readonly encoder: SampleEncoder = wavEncoder(context.sampleRate),
  ) {
    this.mimeType = encoder.mimeType;
    this.source = context.createMediaStreamSource(stream);
    // A script processor rather than a worklet: a worklet needs a module address, which the
    // pages' content policy does not grant, and a few seconds of latency here cost nothing.
    this.tap = context.createScriptProcessor(4096, 1, 1);
    this.tap.onaudioprocess = (event) => {
      if (this.state !== 'recording') return;
      const pcm = toPcm16(event.inputBuffer.getChannelData(0));
      // Encoded block by block rather than a part at a time: a few milliseconds of work per block
      // instead of a pause every ten seconds on the thread that also draws the page.
      this.pending.push(this.encoder.encode(pcm));
      this.pendingSamples += pcm.length;
      this.samples += pcm.length;
      if (this.pendingSamples >= SECONDS_PER_PART * this.context.sampleRate) this.flush();
    };
  }

  private flush(): void {
    if (this.pending.length) this.parts.push(new Blob(this.pending));
    this.pending = [];
    this.pendingSamples = 0;
  }

  start(): void {
    this.parts = [];
    this.pending = [];
    this.pendingSamples = 0;
    this.samples = 0;
    this.source.connect(this.tap);
    // Some engines only run a processor whose output goes somewhere; it writes silence.
    this.tap.connect(this.context.destination);
    this.state = 'recording';
  }

  stop(): void {
    if (this.state === 'inactive') throw new DOMException('The recorder is not recording.', 'InvalidStateError');
    this.state = 'inactive';
    this.source.disconnect();
    this.tap.disconnect();
    this.flush();
    // No samples is no recording: a bare header would pass for one and be sent to be transcribed.
    if (this.samples > 0) this.ondataavailable?.({ data: this.encoder.finish(this.parts, this.samples) });
    this.parts = [];
    // Asynchronous, as a MediaRecorder's stop event is: callers finish their own stop first.
    setTimeout(() => this.onstop?.(), 0);
  }
}
