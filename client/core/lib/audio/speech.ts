import { useCallback, useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../../i18n';

interface RecognitionEvent {
  resultIndex: number;
  results: ArrayLike<{ isFinal: boolean; 0: { transcript: string } }>;
}
interface Recognition {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((event: RecognitionEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}
type RecognitionClass = new () => Recognition;

function recognitionClass(): RecognitionClass | null {
  const scope = window as unknown as { SpeechRecognition?: RecognitionClass; webkitSpeechRecognition?: RecognitionClass };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null;
}

/** The web view's own speech input, where it has one; finished phrases go to `onWords`. */
export function useSpeechInput(
  onWords: (words: string) => void,
  stopped: string = phrase('Speech input stopped. Type the rest of your recap, or record it with Live session.'),
) {
  const [listening, setListening] = useState(false);
  const [error, setError] = useState('');
  const recognition = useRef<Recognition | null>(null);
  const words = useRef(onWords);
  words.current = onWords;
  const available = recognitionClass() !== null;

  useEffect(() => () => recognition.current?.stop(), []);

  const toggle = useCallback(() => {
    if (recognition.current) {
      recognition.current.stop();
      return;
    }
    const Class = recognitionClass();
    if (!Class) return;
    const r = new Class();
    r.continuous = true;
    r.interimResults = false;
    r.lang = navigator.language || 'en-US';
    r.onresult = (event) => {
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        const result = event.results[i];
        if (result?.isFinal && result[0].transcript.trim()) words.current(result[0].transcript.trim());
      }
    };
    r.onerror = (event) =>
      setError(
        translate(event.error === 'not-allowed' ? 'Microphone access was blocked. Allow the mic for this site and try again.' : stopped),
      );
    r.onend = () => {
      recognition.current = null;
      setListening(false);
    };
    setError('');
    try {
      r.start();
      recognition.current = r;
      setListening(true);
    } catch {
      setError(translate(stopped));
    }
  }, [stopped]);

  return { available, listening, error, toggle };
}
