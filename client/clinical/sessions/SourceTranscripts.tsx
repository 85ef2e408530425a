import { Alert, Badge, Button, Card, Group, Loader, Modal, Spoiler, Stack, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { transcriptDeletedAt, type TranscriptRow } from './aids.logic';
import { deleteTranscript, fetchSessionTranscripts, transcriptKeys } from './api';

const SOURCES: Record<string, string> = {
  live: phrase('Live session'),
  dictate: phrase('Dictation'),
  upload: phrase('Uploaded recording'),
};

/** The transcripts a note was drafted from, how long each is kept, and a way to delete one. */
export function SourceTranscripts({ patientId, sessionId, signedAt }: { patientId: number; sessionId: number; signedAt: string | null }) {
  const queryClient = useQueryClient();
  const key = transcriptKeys(patientId, sessionId);
  const list = useQuery({ queryKey: key, queryFn: ({ signal }) => fetchSessionTranscripts(patientId, sessionId, signal) });
  const [asking, setAsking] = useState<TranscriptRow | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const remove = async () => {
    if (!asking?.id) return;
    setBusy(true);
    setError(null);
    try {
      const at = (await deleteTranscript(patientId, asking.id)) ?? new Date().toISOString();
      queryClient.setQueryData<TranscriptRow[]>(key, (rows) =>
        (rows ?? []).map((row) => (row.id === asking.id ? { ...row, deleted_at: at, body: null } : row)),
      );
      setAsking(null);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not delete transcript'));
      setAsking(null);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card withBorder radius="md" padding="md" data-testid="source-transcripts">
      <Stack gap="xs">
        <Title order={5}>{translate('Source transcripts')}</Title>
        {list.isPending ? (
          <Group gap="xs">
            <Loader size="xs" />
            <Text size="sm">{translate('Loading transcripts...')}</Text>
          </Group>
        ) : list.isError ? (
          <Alert color="red" variant="light" role="alert">
            {list.error.message}
          </Alert>
        ) : list.data.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No transcript was kept for this session.')}
          </Text>
        ) : (
          list.data.map((row) => {
            const deletedAt = transcriptDeletedAt(row, signedAt);
            return (
              <Card key={row.id} withBorder radius="sm" padding="sm" data-testid="transcript-row">
                <Stack gap={6}>
                  <Group gap="xs">
                    <Badge variant="light">{translate(SOURCES[row.source ?? ''] ?? phrase('Transcript'))}</Badge>
                    <Badge variant="light" color={row.retention_mode === 'retained' ? 'indigo' : 'gray'}>
                      {row.retention_mode === 'retained' ? translate('Retained') : translate('Kept until signed')}
                    </Badge>
                    {deletedAt && (
                      <Badge variant="light" color="red">
                        {translate('Deleted {date}', { date: formatInstant(deletedAt) })}
                      </Badge>
                    )}
                  </Group>
                  {row.retention_mode === 'retained' && row.retention_reason ? (
                    <Text size="xs" c="dimmed">
                      {translate('Reason:')} <ServiceText>{row.retention_reason}</ServiceText>
                    </Text>
                  ) : null}
                  {!deletedAt && row.body ? (
                    <Spoiler maxHeight={72} showLabel={translate('Show more')} hideLabel={translate('Show less')}>
                      <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                        <ServiceText>{row.body}</ServiceText>
                      </Text>
                    </Spoiler>
                  ) : null}
                  {!deletedAt && (
                    <Group>
                      <Button size="compact-xs" variant="subtle" color="red" onClick={() => setAsking(row)}>
                        {translate('Delete')}
                      </Button>
                    </Group>
                  )}
                </Stack>
              </Card>
            );
          })
        )}
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error}
          </Alert>
        )}
      </Stack>
      <Modal opened={asking !== null} onClose={() => setAsking(null)} title={translate('Delete transcript')} centered>
        <Stack>
          <Text size="sm">{translate('Delete this source transcript? The clinical note stays unchanged.')}</Text>
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setAsking(null)}>
              {translate('Cancel')}
            </Button>
            <Button color="red" loading={busy} onClick={() => void remove()}>
              {translate('Delete')}
            </Button>
          </Group>
        </Stack>
      </Modal>
    </Card>
  );
}
