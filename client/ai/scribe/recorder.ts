import { useCallback, useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../../core/i18n';

export const RECORDER_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/ogg;codecs=opus'] as const;

export function supportedType(isSupported: (type: string) => boolean): string | null {
  return RECORDER_TYPES.find((type) => isSupported(type)) ?? null;
}

export const extensionOf = (type: string) => (type.includes('mp4') ? 'mp4' : type.includes('ogg') ? 'ogg' : 'webm');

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

/**
 * Microphone (and optionally the call's shared audio) into one recorder, with a level meter.
 * Every track and the audio mixer are closed when recording ends or the page goes away.
 */
export function useRecorder(options: { maxSeconds?: number; onAutoStop?: (recording: Recording | null) => void } = {}) {
  const [state, setState] = useState<'idle' | 'recording'>('idle');
  const [seconds, setSeconds] = useState(0);
  const [level, setLevel] = useState(0);
  const [callAudio, setCallAudio] = useState<CallAudio>('mic-only');
  const parts = useRef<Blob[]>([]);
  const recorder = useRef<MediaRecorder | null>(null);
  const streams = useRef<MediaStream[]>([]);
  const context = useRef<AudioContext | null>(null);
  const timer = useRef<number | null>(null);
  const frame = useRef<number | null>(null);
  const started = useRef(0);
  const finish = useRef<((recording: Recording | null) => void) | null>(null);
  const stopRef = useRef<() => void>(() => {});
  const onAutoStop = useRef(options.onAutoStop);
  onAutoStop.current = options.onAutoStop;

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

  useEffect(
    () => () => {
      if (recorder.current && recorder.current.state !== 'inactive') recorder.current.stop();
      release();
    },
    [release],
  );

  /** Starts recording; a refusal comes back as the sentence to show, and nothing is left open. */
  const start = useCallback(
    async (withCall = false): Promise<string | null> => {
      if (typeof MediaRecorder === 'undefined' || !navigator.mediaDevices?.getUserMedia) return translate(RECORDER_MESSAGES.unsupported);
      const type = supportedType((t) => MediaRecorder.isTypeSupported(t));
      let mic: MediaStream;
      try {
        mic = await navigator.mediaDevices.getUserMedia({
          audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, channelCount: 1 },
        });
      } catch {
        return translate(RECORDER_MESSAGES.blocked);
      }
      streams.current = [mic];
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
      try {
        const audio = new AudioContext();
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
        const media = type ? new MediaRecorder(mix.stream, { mimeType: type }) : new MediaRecorder(mix.stream);
        parts.current = [];
        media.ondataavailable = (event) => {
          if (event.data.size > 0) parts.current.push(event.data);
        };
        media.onstop = () => {
          const seconds = (Date.now() - started.current) / 1000;
          const blobType = media.mimeType || type || 'audio/webm';
          const blob = new Blob(parts.current, { type: blobType.split(';')[0] });
          release();
          setState('idle');
          // Stopped by the time limit or the end of a shared call, nobody is awaiting stop().
          (finish.current ?? onAutoStop.current)?.(blob.size > 0 ? { blob, seconds, type: blobType } : null);
          finish.current = null;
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
          if (options.maxSeconds && elapsed >= options.maxSeconds) stopRef.current();
        }, 250);
        return null;
      } catch {
        release();
        return translate(RECORDER_MESSAGES.startFailed);
      }
    },
    [options.maxSeconds, release],
  );

  /** Stops and hands back the recording (null when nothing was captured). */
  const stop = useCallback(
    () =>
      new Promise<Recording | null>((resolve, reject) => {
        const media = recorder.current;
        if (!media || media.state === 'inactive') return resolve(null);
        finish.current = resolve;
        try {
          media.stop();
        } catch {
          release();
          setState('idle');
          reject(new Error(translate(RECORDER_MESSAGES.stopFailed)));
        }
      }),
    [release],
  );
  stopRef.current = () => void stop();

  return { state, seconds, level, callAudio, start, stop };
}
