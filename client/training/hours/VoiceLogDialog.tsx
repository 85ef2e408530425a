import { Alert, Button, Group, Loader, Modal, Progress, Stack, Text } from '@mantine/core';
import { IconMicrophone, IconPlayerStop } from '@tabler/icons-react';
import { useEffect, useRef, useState } from 'react';
import { canRecord, formatElapsed, useRecording } from '../../core/lib/audio';
import { phrase, translate } from '../../core/i18n';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { VOICE_LOG_FAILED, voiceLog } from './api';
import type { VoiceProposal } from './types';

/** The service takes these two; the first is what most browsers record best. */
const VOICE_TYPES = ['audio/webm;codecs=opus', 'audio/mp4'] as const;
/** One sentence; anything longer was left running by mistake. */
const MAX_SECONDS = 60;
const MIC_DENIED = phrase('Microphone access denied. Allow the mic for this site and try again.');

/**
 * Voice log: one spoken sentence naming hours, category, day and site, recorded here and heard by
 * the service, which proposes an entry. The proposal opens in the log form for the clinician to
 * confirm; nothing is saved from this dialog.
 */
export function VoiceLogDialog({
  opened,
  today,
  onClose,
  onProposed,
  onUseForm,
}: {
  opened: boolean;
  today: string;
  onClose(): void;
  onProposed(proposal: VoiceProposal): void;
  /** Where this browser cannot record: the ordinary log form instead. */
  onUseForm(): void;
}) {
  const [error, setError] = useState<string | null>(null);
  const [hearing, setHearing] = useState(false);
  // Counts closes: an answer that arrives after the clinician cancelled must not open the log form.
  const visit = useRef(0);
  const recorder = useRecording({
    maxSeconds: MAX_SECONDS,
    types: VOICE_TYPES,
    onRecording: async (recording) => {
      const asked = visit.current;
      setHearing(true);
      try {
        const proposal = await voiceLog(recording.blob, recording.type, today);
        if (visit.current === asked) onProposed(proposal);
      } catch (failure) {
        if (visit.current === asked) setError(failure instanceof Error && failure.message ? failure.message : translate(VOICE_LOG_FAILED));
      } finally {
        setHearing(false);
      }
    },
    onFailure: (_sentence, reason) => setError(translate(reason === 'blocked' ? MIC_DENIED : VOICE_LOG_FAILED)),
  });
  const { cancel } = recorder;

  useEffect(() => {
    if (opened) setError(null);
    else {
      visit.current += 1;
      void cancel();
    }
  }, [opened, cancel]);

  const recording = recorder.state === 'recording';
  const close = () => {
    visit.current += 1;
    void cancel();
    onClose();
  };

  return (
    <Modal opened={opened} onClose={close} title={translate('Voice log')}>
      <Stack gap="sm">
        {!canRecord() ? (
          <>
            <Alert color="yellow">{translate('This browser cannot record audio. Log the hours with the form instead.')}</Alert>
            <Group justify="flex-end">
              <Button variant="default" onClick={close}>
                {translate('Cancel')}
              </Button>
              <Button onClick={onUseForm}>{translate('Open the log form')}</Button>
            </Group>
          </>
        ) : (
          <>
            <Text size="sm" c="dimmed">
              {translate(
                'Say one sentence with the hours, the kind of work, the day and the site, for example: "Two hours of couples therapy yesterday at Riverside Clinic".',
              )}
            </Text>
            {hearing ? (
              <Group gap="xs" role="status">
                <Loader size="sm" />
                <Text size="sm">{translate('Listening to your recording…')}</Text>
              </Group>
            ) : recording ? (
              <Stack gap={4}>
                <Text size="sm" role="status">
                  {translate('Recording')} {formatElapsed(recorder.seconds)}
                </Text>
                <Progress value={recorder.level * 100} size="sm" aria-label={translate('Microphone level')} />
              </Stack>
            ) : null}
            <DialogFooter error={error} onCancel={close}>
              {recording ? (
                <Button color="red" leftSection={<IconPlayerStop size={16} />} onClick={() => void recorder.stop()}>
                  {translate('Stop and review')}
                </Button>
              ) : (
                <Button
                  leftSection={<IconMicrophone size={16} />}
                  disabled={hearing}
                  onClick={() => {
                    setError(null);
                    void recorder.start();
                  }}
                >
                  {error ? translate('Record again') : translate('Start recording')}
                </Button>
              )}
            </DialogFooter>
          </>
        )}
      </Stack>
    </Modal>
  );
}
