/**
 * Records an audio stream as 16-bit mono WAV, for engines whose MediaRecorder can encode none of
 * the compressed formats (the desktop window's engine on a system without the encoders). It
 * mimics the part of MediaRecorder the recording hook drives, so the hook treats both alike.
 */

/** Speech services want no more than this; a lower rate keeps long sessions small (32 kB/s). */
export const WAV_SAMPLE_RATE = 16_000;
export const WAV_TYPE = 'audio/wav';

/** The samples as 16-bit PCM: clipped, since a mixed mic and call can sum past full scale. */
export function toPcm16(chunks: readonly Float32Array[]): Int16Array {
  const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const pcm = new Int16Array(total);
  let at = 0;
  for (const chunk of chunks) {
    for (const sample of chunk) {
      const clipped = Math.max(-1, Math.min(1, sample));
      pcm[at] = Math.round(clipped < 0 ? clipped * 0x8000 : clipped * 0x7fff);
      at += 1;
    }
  }
  return pcm;
}

export async function encodeWav(chunks: readonly Float32Array[], sampleRate: number): Promise<Blob> {
  // Loaded on first use: only an engine without a usable MediaRecorder ever needs it.
  const { WaveFile } = await import('wavefile');
  const wav = new WaveFile();
  wav.fromScratch(1, sampleRate, '16', toPcm16(chunks));
  return new Blob([new Uint8Array(wav.toBuffer())], { type: WAV_TYPE });
}

/** An audio context at the speech rate where the engine allows it, else at its own rate. */
export function speechAudioContext(): AudioContext {
  try {
    return new AudioContext({ sampleRate: WAV_SAMPLE_RATE });
  } catch {
    return new AudioContext();
  }
}

export class WavRecorder {
  state: 'inactive' | 'recording' = 'inactive';
  readonly mimeType = WAV_TYPE;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  private chunks: Float32Array[] = [];
  private readonly source: MediaStreamAudioSourceNode;
  private readonly tap: ScriptProcessorNode;

  constructor(
    private readonly context: AudioContext,
    stream: MediaStream,
  ) {
    this.source = context.createMediaStreamSource(stream);
    // A script processor rather than a worklet: a worklet needs a module address, which the
    // pages' content policy does not grant, and a few seconds of latency here cost nothing.
    this.tap = context.createScriptProcessor(4096, 1, 1);
    this.tap.onaudioprocess = (event) => {
      if (this.state === 'recording') this.chunks.push(event.inputBuffer.getChannelData(0).slice());
    };
  }

  start(): void {
    this.chunks = [];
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
    const chunks = this.chunks;
    this.chunks = [];
    // No samples is no recording: a bare header would pass for one and be sent to be transcribed.
    const written = chunks.some((chunk) => chunk.length > 0) ? encodeWav(chunks, this.context.sampleRate) : Promise.resolve(null);
    void written.then((data) => data && this.ondataavailable?.({ data })).finally(() => this.onstop?.());
  }
}
