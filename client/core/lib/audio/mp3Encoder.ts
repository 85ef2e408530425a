import { wavEncoder, type SampleEncoder } from './sampleRecorder';

export const MP3_TYPE = 'audio/mpeg';
/**
 * Plenty for speech at 16 kHz, and 240 kB a minute: a session fits the service's 200 MB upload cap
 * for over fourteen hours, where WAV at the same rate (1.9 MB a minute) is refused after 1 h 49 min.
 */
export const MP3_KBPS = 32;
/** The rates an MP3 stream can carry; an engine whose audio runs at another keeps to WAV. */
const MP3_RATES: readonly number[] = [8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000];

type Mp3EncoderClass = typeof import('@breezystack/lamejs').Mp3Encoder;

/**
 * The MP3 encoder, loaded only when a recording needs it (most engines record with their own
 * MediaRecorder); null where it cannot load, and the recording falls back to WAV.
 */
export async function loadMp3Encoder(): Promise<Mp3EncoderClass | null> {
  try {
    return (await import('@breezystack/lamejs')).Mp3Encoder;
  } catch {
    return null;
  }
}

/** One mono MP3 recording at `sampleRate`. Throws where the encoder cannot start at that rate. */
export function mp3Encoder(Encoder: Mp3EncoderClass, sampleRate: number): SampleEncoder {
  if (!MP3_RATES.includes(sampleRate)) throw new RangeError(`MP3 cannot carry ${sampleRate} Hz`);
  const lame = new Encoder(1, sampleRate, MP3_KBPS);
  return {
    mimeType: MP3_TYPE,
    // Each call returns a copy in a plain buffer of its own (never a shared one), so it can be kept.
    encode: (pcm) => lame.encodeBuffer(pcm) as Uint8Array<ArrayBuffer>,
    // An MP3 stream needs no header: the parts are whole frames, and the encoder's last ones follow.
    finish: (parts) => new Blob([...parts, lame.flush() as Uint8Array<ArrayBuffer>], { type: MP3_TYPE }),
  };
}

/**
 * How a recording from samples is written: MP3 where the encoder loaded and starts at this rate,
 * else WAV, so a recording is never lost to an encoder that would not start.
 */
export function sampleEncoder(Encoder: Mp3EncoderClass | null, sampleRate: number): SampleEncoder {
  if (Encoder) {
    try {
      return mp3Encoder(Encoder, sampleRate);
    } catch {
      // Falls through to WAV.
    }
  }
  return wavEncoder(sampleRate);
}
