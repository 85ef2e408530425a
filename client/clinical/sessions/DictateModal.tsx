import { Alert, Badge, Button, Group, Modal, Paper, Progress, ScrollArea, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { extensionOf, formatElapsed, useRecording, type Recording } from '../../core/lib/audio';
import { dictate, type DictationAnswer } from './api';

interface Props {
  opened: boolean;
  onClose: () => void;
  patientContext: () => string;
  caseType: string;
  members: readonly number[];
  onApply: (sections: Record<string, unknown>) => void;
}

type Step = { kind: 'start' } | { kind: 'sending' } | { kind: 'done'; answer: DictationAnswer } | { kind: 'failed'; message: string };

/** Records a spoken recap, has it transcribed into sections, and applies them on request. */
export function DictateModal({ opened, onClose, patientContext, caseType, members, onApply }: Props) {
  const [step, setStep] = useState<Step>({ kind: 'start' });

  const send = async (recording: Recording) => {
    setStep({ kind: 'sending' });
    const form = new FormData();
    // Named after what the recorder made: the desktop window records MP3, not WebM.
    form.append('audio', recording.blob, `dictation.${extensionOf(recording.type)}`);
    form.append('patientContext', patientContext());
    form.append('caseType', caseType);
    form.append('members', JSON.stringify(members));
    form.append('diarize', caseType === 'couple' || caseType === 'family' || caseType === 'group' ? 'true' : 'false');
    try {
      setStep({ kind: 'done', answer: await dictate(form) });
    } catch (error) {
      setStep({ kind: 'failed', message: error instanceof Error && error.message ? error.message : translate('Transcription failed') });
    }
  };
  const recorder = useRecording({
    onRecording: send,
    onFailure: (sentence, reason) =>
      setStep({
        kind: 'failed',
        message: reason === 'blocked' ? translate('Microphone access denied. Please allow microphone permission and try again.') : sentence,
      }),
  });

  const close = () => {
    void recorder.cancel();
    setStep({ kind: 'start' });
    onClose();
  };

  return (
    <Modal opened={opened} onClose={close} title={translate('Dictate')} size="lg">
      <Stack gap="md" data-testid="dictation">
        {step.kind === 'start' &&
          (recorder.state === 'recording' ? (
            <Stack gap="xs">
              <Group justify="space-between">
                <Badge color="red" variant="dot" size="lg">
                  {translate('Recording')} {formatElapsed(recorder.seconds)}
                </Badge>
                <Button color="red" onClick={() => void recorder.stop()}>
                  {translate('Stop and transcribe')}
                </Button>
              </Group>
              <Progress value={recorder.level * 100} size="sm" aria-label={translate('Microphone level')} />
            </Stack>
          ) : (
            <Stack gap="xs">
              <Text size="sm" c="dimmed">
                {translate('Speak a recap of the session. It is transcribed and sorted into the note’s sections for you to review.')}
              </Text>
              <Group>
                <Button onClick={() => void recorder.start()}>{translate('Start recording')}</Button>
              </Group>
            </Stack>
          ))}
        {step.kind === 'sending' && (
          <Text size="sm" c="dimmed">
            {translate('Transcribing...')}
          </Text>
        )}
        {step.kind === 'failed' && (
          <Stack gap="xs">
            <Alert color="red" variant="light" role="alert">
              {step.message}
            </Alert>
            <Group>
              <Button variant="default" onClick={() => setStep({ kind: 'start' })}>
                {translate('Try again')}
              </Button>
            </Group>
          </Stack>
        )}
        {step.kind === 'done' && (
          <Stack gap="xs">
            <Text size="xs" c="dimmed">
              {step.answer.diarization?.enabled
                ? translate('Speakers were separated in this transcript.')
                : step.answer.diarization?.attempted
                  ? translate('Speaker separation was not available; the transcript is one voice.')
                  : translate('Speaker separation was not used.')}
            </Text>
            <Paper withBorder radius="sm" p="sm">
              <ScrollArea.Autosize mah={240}>
                <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                  <ServiceText>{step.answer.transcript ?? ''}</ServiceText>
                </Text>
              </ScrollArea.Autosize>
            </Paper>
            <Group justify="flex-end">
              <Button variant="default" onClick={() => setStep({ kind: 'start' })}>
                {translate('Try again')}
              </Button>
              <Button
                onClick={() => {
                  onApply(step.answer.sections ?? {});
                  close();
                }}
                disabled={!step.answer.sections}
              >
                {translate('Apply to Note Fields')}
              </Button>
            </Group>
          </Stack>
        )}
      </Stack>
    </Modal>
  );
}
