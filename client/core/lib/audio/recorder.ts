import { useCallback, useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../../i18n';
import { loadMp3Encoder, sampleEncoder } from './mp3Encoder';
import { SampleRecorder, speechAudioContext } from './sampleRecorder';

export const RECORDER_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/ogg;codecs=opus'] as const;

export function supportedType(isSupported: (type: string) => boolean, types: readonly string[] = RECORDER_TYPES): string | null {
  return types.find((type) => isSupported(type)) ?? null;
}

/** A recording's file extension by its type, as the speech service names the formats it reads. */
const EXTENSIONS: readonly [RegExp, string][] = [
  [/mp4/, 'mp4'],
  [/ogg/, 'ogg'],
  [/wav/, 'wav'],
  [/mpeg|mp3/, 'mp3'],
];

export const extensionOf = (type: string) => EXTENSIONS.find(([pattern]) => pattern.test(type))?.[1] ?? 'webm';

/**
 * Whether this engine can record at all: with a microphone and either a MediaRecorder or, where
 * that cannot encode, an audio graph to take the samples from (see SampleRecorder).
 */
export const canRecord = () =>
  typeof navigator !== 'undefined' &&
  !!navigator.mediaDevices?.getUserMedia &&
  (typeof MediaRecorder !== 'undefined' || typeof AudioContext !== 'undefined');

export const formatElapsed = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;

export type CallAudio = 'mic-only' | 'with-call' | 'tab-without-audio' | 'not-shared';

export interface Recording {
  blob: Blob;
  seconds: number;
  type: string;
}

export const RECORDER_MESSAGES = {
  unsupported: phrase('This browser does not support recording. Use Chrome, Edge, or Brave on desktop.'),
  blocked: phrase('Microphone access was blocked. Allow the mic for this site and try again.'),
  startFailed: phrase('Could not start the recorder in this browser.'),
  stopFailed: phrase('Could not stop the recording cleanly.'),
  empty: phrase('No audio was captured. Try again.'),
};

/** What the recording holds, so the clinician knows whether the client's side is in it. */
export function callAudioMessage(callAudio: CallAudio): string {
  if (callAudio === 'with-call') return phrase('Recording your mic + the call audio.');
  if (callAudio === 'tab-without-audio')
    return phrase('Tab shared without audio — recording mic only. Re-share and check “Share tab audio.”');
  return phrase('Recording mic only (the client’s call audio was not shared).');
}

export type RecordingFailure = keyof typeof RECORDER_MESSAGES;

interface RecordingOptions {
  /** Also ask to share a tab or window and mix its audio in (the client's side of a call). */
  withCall?: boolean;
  /** Stops by itself after this long. */
  maxSeconds?: number;
  /** Recording formats in order of preference, where a caller's service takes fewer than the default. */
  types?: readonly string[];
  /** Every finished recording, whether stopped by hand, by the time limit or by the end of a shared call. */
  onRecording: (recording: Recording) => void | Promise<void>;
  /** The sentence to show when recording could not start, could not stop cleanly or caught nothing. */
  onFailure: (sentence: string, reason: RecordingFailure) => void;
}

/**
 * Microphone (and optionally the call's shared audio) into one recorder, with a level meter. The
 * recording reaches `onRecording` however it ended, so a time limit or a closed share loses
 * nothing; `cancel` (and leaving the page) throws it away. Every track and the audio mixer are
 * closed when recording ends.
 */
export function useRecording(options: RecordingOptions) {
  const [state, setState] = useState<'idle' | 'recording'>('idle');
  const [seconds, setSeconds] = useState(0);
  const [level, setLevel] = useState(0);
  const [callAudio, setCallAudio] = useState<CallAudio>('mic-only');
  const parts = useRef<Blob[]>([]);
  const recorder = useRef<MediaRecorder | SampleRecorder | null>(null);
  const streams = useRef<MediaStream[]>([]);
  const context = useRef<AudioContext | null>(null);
  const timer = useRef<number | null>(null);
  const frame = useRef<number | null>(null);
  const started = useRef(0);
  const discard = useRef(false);
  const delivered = useRef<(() => void) | null>(null);
  const stopRef = useRef<() => void>(() => {});
  const latest = useRef(options);
  latest.current = options;
  const { withCall = false, maxSeconds, types = RECORDER_TYPES } = options;

  const release = useCallback(() => {
    for (const stream of streams.current) for (const track of stream.getTracks()) track.stop();
    streams.current = [];
    if (timer.current !== null) window.clearInterval(timer.current);
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    timer.current = null;
    frame.current = null;
    void context.current?.close().catch(() => undefined);
    context.current = null;
    setLevel(0);
  }, []);

  const fail = useCallback((reason: RecordingFailure) => latest.current.onFailure(translate(RECORDER_MESSAGES[reason]), reason), []);

  useEffect(
    () => () => {
      discard.current = true;
      if (recorder.current && recorder.current.state !== 'inactive') recorder.current.stop();
      release();
    },
    [release],
  );

  /** Starts recording; true once it runs. A refusal goes to `onFailure`, and nothing is left open. */
  const start = useCallback(async (): Promise<boolean> => {
    if (!canRecord()) {
      fail('unsupported');
      return false;
    }
    // No format the service takes: the samples are encoded here instead (MP3, else WAV). A MediaRecorder
    // left to choose its own format may fail only once started (the desktop window's engine does).
    const type = typeof MediaRecorder === 'undefined' ? null : supportedType((t) => MediaRecorder.isTypeSupported(t), types);
    let mic: MediaStream;
    try {
      mic = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, channelCount: 1 },
      });
    } catch {
      fail('blocked');
      return false;
    }
    streams.current = [mic];
    if (mic.getAudioTracks().length === 0) {
      // A device that grants the request but gives no sound would record only silence.
      release();
      fail('empty');
      return false;
    }
    let call: MediaStream | null = null;
    let share: CallAudio = 'mic-only';
    if (withCall) {
      share = 'not-shared';
      try {
        call = await navigator.mediaDevices.getDisplayMedia({ audio: true, video: { width: 1, height: 1 } });
        for (const track of call.getVideoTracks()) track.stop();
        streams.current.push(call);
        share = call.getAudioTracks().length ? 'with-call' : 'tab-without-audio';
      } catch {
        call = null;
      }
    }
    const mp3 = type ? null : await loadMp3Encoder();
    try {
      const audio = type ? new AudioContext() : speechAudioContext();
      context.current = audio;
      const mix = audio.createMediaStreamDestination();
      const meter = audio.createAnalyser();
      meter.fftSize = 512;
      audio.createMediaStreamSource(mic).connect(mix);
      audio.createMediaStreamSource(mic).connect(meter);
      if (call?.getAudioTracks().length) {
        audio.createMediaStreamSource(call).connect(mix);
        // Ending the share ends the recording: the call is over.
        call.getAudioTracks()[0]!.addEventListener('ended', () => stopRef.current());
      }
      const data = new Uint8Array(meter.fftSize);
      const tick = () => {
        meter.getByteTimeDomainData(data);
        let peak = 0;
        for (const value of data) peak = Math.max(peak, Math.abs(value - 128));
        setLevel(Math.min(1, peak / 96));
        frame.current = requestAnimationFrame(tick);
      };
      tick();
      const media = type
        ? new MediaRecorder(mix.stream, { mimeType: type })
        : new SampleRecorder(audio, mix.stream, sampleEncoder(mp3, audio.sampleRate));
      parts.current = [];
      discard.current = false;
      media.ondataavailable = (event: { data: Blob }) => {
        if (event.data.size > 0) parts.current.push(event.data);
      };
      media.onstop = () => {
        const elapsed = (Date.now() - started.current) / 1000;
        const blobType = media.mimeType || type || 'audio/webm';
        const blob = new Blob(parts.current, { type: blobType.split(';')[0] });
        parts.current = [];
        recorder.current = null;
        release();
        setState('idle');
        const done = delivered.current;
        delivered.current = null;
        if (discard.current) return done?.();
        if (blob.size === 0) {
          fail('empty');
          return done?.();
        }
        void Promise.resolve(latest.current.onRecording({ blob, seconds: elapsed, type: blobType })).finally(() => done?.());
      };
      media.start(1000);
      recorder.current = media;
      started.current = Date.now();
      setSeconds(0);
      setCallAudio(share);
      setState('recording');
      timer.current = window.setInterval(() => {
        const elapsed = (Date.now() - started.current) / 1000;
        setSeconds(elapsed);
        if (maxSeconds && elapsed >= maxSeconds) stopRef.current();
      }, 250);
      return true;
    } catch {
      recorder.current = null;
      release();
      fail('startFailed');
      return false;
    }
  }, [withCall, maxSeconds, types, release, fail]);

  const end = useCallback(
    (keep: boolean) =>
      new Promise<void>((resolve) => {
        const media = recorder.current;
        if (!media || media.state === 'inactive') return resolve();
        discard.current = !keep;
        delivered.current = resolve;
        try {
          media.stop();
        } catch {
          delivered.current = null;
          recorder.current = null;
          release();
          setState('idle');
          if (keep) fail('stopFailed');
          resolve();
        }
      }),
    [release, fail],
  );

  /** Stops; resolves once the recording (or the failure) has been handed over. */
  const stop = useCallback(() => end(true), [end]);
  /** Stops and throws the recording away. */
  const cancel = useCallback(() => end(false), [end]);
  stopRef.current = () => void stop();

  return { state, seconds, level, callAudio, start, stop, cancel };
}
