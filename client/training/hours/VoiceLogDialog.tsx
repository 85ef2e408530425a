import { Button, Modal, Stack, Text, Textarea } from '@mantine/core';
import { IconMicrophone, IconPlayerStop } from '@tabler/icons-react';
import { useEffect, useRef, useState } from 'react';
import { currentLocale, translate } from '../../core/i18n';
import { parseSpokenEntry, type SpokenEntry } from './hours.logic';
import type { HoursCategory, HoursSite } from './types';
import { DialogFooter } from '../../core/ui/DialogFooter';

interface Recognition {
  lang: string;
  interimResults: boolean;
  continuous: boolean;
  onresult: ((event: { results: ArrayLike<ArrayLike<{ transcript: string }>> }) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}

type RecognitionConstructor = new () => Recognition;

/** The browser's speech input, where it has one. */
function speechRecognition(): RecognitionConstructor | null {
  const scope = window as unknown as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null;
}

/**
 * Voice log: one sentence naming hours, category and day, heard by the browser's speech input
 * (or typed where there is none), proposed as an entry the clinician confirms in the log form.
 */
export function VoiceLogDialog({
  opened,
  today,
  categories,
  sites = [],
  onClose,
  onProposed,
}: {
  opened: boolean;
  today: string;
  categories: HoursCategory[];
  sites?: HoursSite[];
  onClose(): void;
  onProposed(entry: SpokenEntry): void;
}) {
  const [text, setText] = useState('');
  const [listening, setListening] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const recognition = useRef<Recognition | null>(null);
  const Speech = speechRecognition();

  useEffect(() => {
    if (opened) {
      setText('');
      setError(null);
    }
    return () => recognition.current?.stop();
  }, [opened]);

  const listen = () => {
    if (!Speech) return;
    const heard = new Speech();
    heard.lang = currentLocale();
    heard.interimResults = true;
    heard.continuous = false;
    heard.onresult = (event) => setText(Array.from(event.results, (result) => result[0]?.transcript ?? '').join(' '));
    heard.onerror = (event) =>
      setError(
        event.error === 'not-allowed' || event.error === 'service-not-allowed'
          ? translate('Microphone access denied. Allow the mic for this site and try again.')
          : translate('Could not process that recording.'),
      );
    heard.onend = () => setListening(false);
    recognition.current = heard;
    setError(null);
    setListening(true);
    heard.start();
  };

  const propose = () => {
    if (text.trim() === '') {
      setError(translate('Say or type one sentence first.'));
      return;
    }
    onProposed(parseSpokenEntry(text, categories, today, sites));
  };

  return (
    <Modal opened={opened} onClose={onClose} title={translate('Voice log')}>
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate(
            'Say one sentence with the hours, the kind of work and the day, for example: "Two hours of couples therapy yesterday".',
          )}
        </Text>
        {Speech ? (
          <Button
            leftSection={listening ? <IconPlayerStop size={16} /> : <IconMicrophone size={16} />}
            variant={listening ? 'filled' : 'light'}
            color={listening ? 'red' : undefined}
            onClick={() => (listening ? recognition.current?.stop() : listen())}
          >
            {listening ? translate('Stop') : translate('Speak')}
          </Button>
        ) : (
          <Text size="sm">{translate('Speech input is not available in this browser; type the sentence instead.')}</Text>
        )}
        <Textarea
          label={translate('What you did')}
          value={text}
          onChange={(event) => setText(event.currentTarget.value)}
          autosize
          minRows={2}
          maxLength={400}
        />
        <DialogFooter error={error} onCancel={onClose}>
          <Button onClick={propose}>{translate('Review entry')}</Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
