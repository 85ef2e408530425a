import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { canRecord, useRecording, useSpeechInput } from '../../core/lib/audio';
import { transcribe, TRANSCRIBE_FAILED } from './api';

const STOPPED = phrase('Speech input stopped. Type the rest of your message.');
/** Shorter than this is a tap, not speech. */
const MIN_RECORDING_BYTES = 500;
const MAX_SECONDS = 180;

export type DictationMode = 'speech' | 'record' | 'none';

/**
 * Speaking into the composer. The web view's own speech recognition where it has one; otherwise
 * (the desktop window), or where a recording is asked for, a recording the service transcribes.
 * The words go to `onText`: the panel puts them in the composer, the phone page sends them.
 */
export function useDictation(onText: (text: string) => void, { recordOnly = false } = {}) {
  const speech = useSpeechInput(onText, STOPPED);
  const [transcribing, setTranscribing] = useState(false);
  const [error, setError] = useState('');
  const recorder = useRecording({
    maxSeconds: MAX_SECONDS,
    onRecording: async (recording) => {
      if (recording.blob.size < MIN_RECORDING_BYTES) return;
      setTranscribing(true);
      try {
        onText(await transcribe(recording.blob, recording.type));
      } catch (failure) {
        setError(failure instanceof Error && failure.message ? translate(failure.message) : translate(TRANSCRIBE_FAILED));
      } finally {
        setTranscribing(false);
      }
    },
    onFailure: (sentence) => setError(sentence),
  });

  const mode: DictationMode = speech.available && !recordOnly ? 'speech' : canRecord() ? 'record' : 'none';
  const listening = mode === 'speech' ? speech.listening : recorder.state === 'recording';

  const toggle = () => {
    setError('');
    if (mode === 'speech') speech.toggle();
    else if (mode === 'record') void (listening ? recorder.stop() : recorder.start());
  };

  return { mode, listening, transcribing, error: mode === 'speech' ? speech.error : error, toggle };
}
