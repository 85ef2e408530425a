import { Alert, Button, Card, Checkbox, FileButton, Group, Loader, Stack, Text } from '@mantine/core';
import { IconMicrophone, IconPlayerStop, IconUpload } from '@tabler/icons-react';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { extensionOf, formatElapsed, useRecording, type Recording } from '../../core/lib/audio';
import { ServiceText } from '../../core/ui/ServiceText';
import { draftFromRecording } from './api';
import type { MeetingDraft as Draft } from './types';

/** The service takes these; MP4 recordings go up as .m4a. */
const TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4'] as const;

/**
 * Drafting notes from a recorded supervision meeting. The draft is only offered: nothing joins
 * the page until "Add to my notes", and nothing is saved until the page is.
 */
export function MeetingDraft({ patientId, onAdd }: { patientId: number | null; onAdd: (notes: string, todos: string[]) => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [draft, setDraft] = useState<(Draft & { ticked: boolean[] }) | null>(null);

  const send = async (audio: Blob, fileName: string) => {
    setBusy(true);
    setError(null);
    try {
      const answer = await draftFromRecording(audio, fileName, patientId);
      setDraft({ ...answer, ticked: answer.action_items.map(() => true) });
    } catch (failure) {
      setError(failureText(failure, phrase('Could not transcribe the recording.')));
    } finally {
      setBusy(false);
    }
  };

  const recording = useRecording({
    types: TYPES,
    onRecording: (done: Recording) => send(done.blob, `supervision.${extensionOf(done.type) === 'm4a' ? 'm4a' : 'webm'}`),
    onFailure: (sentence, reason) =>
      setError(
        reason === 'blocked' ? translate('Microphone access denied. Allow mic permissions, or upload an audio file instead.') : sentence,
      ),
  });

  const add = () => {
    if (!draft) return;
    onAdd(
      draft.discussion_notes,
      draft.action_items.filter((_, index) => draft.ticked[index]),
    );
    setDraft(null);
  };

  return (
    <Stack gap="sm">
      <Text size="sm" c="dimmed">
        {translate('Use this only when you want Nuvo to draft notes from a supervision meeting. Review before saving.')}
      </Text>
      <Group gap="sm">
        {recording.state === 'recording' ? (
          <Button leftSection={<IconPlayerStop size={16} />} color="red" onClick={() => recording.stop()}>
            {translate('Stop & transcribe')} · {formatElapsed(recording.seconds)}
          </Button>
        ) : (
          <Button leftSection={<IconMicrophone size={16} />} variant="light" disabled={busy} onClick={() => void recording.start()}>
            {translate('Record supervision')}
          </Button>
        )}
        <FileButton onChange={(file) => file && void send(file, file.name)} accept="audio/*">
          {(props) => (
            <Button {...props} variant="subtle" leftSection={<IconUpload size={16} />} disabled={busy || recording.state === 'recording'}>
              {translate('or upload audio file')}
            </Button>
          )}
        </FileButton>
      </Group>
      {busy && (
        <Group gap="xs">
          <Loader size="xs" />
          <Text size="sm">{translate('Transcribing & drafting your notes...')}</Text>
        </Group>
      )}
      {error && (
        <Alert color="red" role="alert" withCloseButton onClose={() => setError(null)}>
          {error}
        </Alert>
      )}
      {draft && (
        <Card withBorder radius="md" padding="md" data-testid="meeting-draft">
          <Stack gap="sm">
            <Text fw={600}>{translate('Draft for review')}</Text>
            <Stack gap={2}>
              <Text size="sm" fw={600}>
                {translate('Main points')}
              </Text>
              <Text size="sm">
                <ServiceText>{draft.summary}</ServiceText>
              </Text>
            </Stack>
            <Stack gap={2}>
              <Text size="sm" fw={600}>
                {translate('Draft discussion notes')}
              </Text>
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                <ServiceText>{draft.discussion_notes}</ServiceText>
              </Text>
            </Stack>
            {draft.action_items.length > 0 && (
              <Stack gap={4}>
                <Text size="sm" fw={600}>
                  {translate('Proposed action items')}
                </Text>
                {draft.action_items.map((text, index) => (
                  <Checkbox
                    key={index}
                    checked={draft.ticked[index] ?? false}
                    onChange={(event) => {
                      const checked = event.currentTarget.checked;
                      setDraft((current) => current && { ...current, ticked: current.ticked.map((t, i) => (i === index ? checked : t)) });
                    }}
                    label={<ServiceText>{text}</ServiceText>}
                  />
                ))}
              </Stack>
            )}
            <Group justify="flex-end" gap="xs">
              <Button variant="default" onClick={() => setDraft(null)}>
                {translate('Discard')}
              </Button>
              <Button onClick={add}>{translate('Add to my notes')}</Button>
            </Group>
          </Stack>
        </Card>
      )}
    </Stack>
  );
}
