import { Anchor, Badge, Button, Group, Loader, Paper, Stack, Text, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useParams } from 'react-router';
import { failureText, getJson, sendJson } from '../../../core/api';
import { phrase, translate } from '../../../core/i18n';
import { formatInstant } from '../../../core/lib/dates';
import { downloadAuthenticated } from '../../../core/lib/download';
import { LoadFailed } from '../../../core/ui/LoadFailed';
import type { PortalDocument, PortalHome, PortalMessage } from '../portalApi';

interface Preview {
  has_portal: boolean;
  home: PortalHome;
  messages: (PortalMessage & { flagged_risk?: number })[];
  requests: {
    id: number;
    request_type: string;
    message: string;
    status: string;
    created_at: string;
    scheduled_start: string | null;
    slot_start: string | null;
  }[];
  documents: PortalDocument[];
  checkins: { id: number; template_type: string; completed_at: string; total_score: number | null }[];
}

const REQUEST_LABEL: Record<string, string> = {
  reschedule: phrase('Cancel or reschedule'),
  cancel: phrase('Cancel'),
  telehealth: phrase('Switch to video'),
  book: phrase('New appointment'),
};

/** "/client/preview/:patientId": the chart's portal as the client sees it, with what the client sent. */
export function ClientPreview() {
  const { patientId = '' } = useParams();
  const queryClient = useQueryClient();
  const key = ['portal', 'preview', patientId];
  const [reply, setReply] = useState('');
  const [fileError, setFileError] = useState<string | null>(null);
  const preview = useQuery({
    queryKey: key,
    queryFn: ({ signal }) =>
      getJson<Preview>(`/patients/${encodeURIComponent(patientId)}/client-portal/preview`, { fallback: 'Could not load portal', signal }),
  });
  const send = useMutation({
    mutationFn: (content: string) =>
      sendJson('POST', `/patients/${encodeURIComponent(patientId)}/portal-messages`, { content }, { fallback: 'Could not send message.' }),
    onSuccess: () => {
      setReply('');
      void queryClient.invalidateQueries({ queryKey: key });
    },
  });
  if (preview.isPending) return <Loader aria-label={translate('Loading…')} />;
  if (preview.isError)
    return <LoadFailed message={failureText(preview.error, translate('Could not load portal'))} onRetry={() => void preview.refetch()} />;
  const data = preview.data;
  return (
    <Stack gap="md" maw={820}>
      <Group justify="space-between">
        <Title order={1} size="h2">
          {translate('Portal preview')}: {data.home.client.display_name}
        </Title>
        <Anchor component={Link} to={`/patients/${patientId}`} size="sm">
          {translate('Open chart')}
        </Anchor>
      </Group>
      {!data.has_portal && <Text c="dimmed">{translate('This client has not opened their portal yet.')}</Text>}
      <Paper withBorder radius="md" p="md" data-testid="preview-messages">
        <Title order={2} size="h4" mb="xs">
          {translate('Messages')}
        </Title>
        {data.messages.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No messages yet.')}
          </Text>
        )}
        <Stack gap={6}>
          {data.messages.map((m) => (
            <Paper
              key={m.id}
              p="xs"
              radius="md"
              bg={m.sender_type === 'client' ? 'var(--mantine-color-default-hover)' : 'var(--mantine-color-blue-light)'}
            >
              <Group gap={6}>
                <Text size="xs" fw={600}>
                  {m.sender_type === 'client' ? translate('Client') : translate('You')}
                </Text>
                <Text size="xs" c="dimmed">
                  {formatInstant(m.created_at)}
                </Text>
                {m.flagged_risk ? (
                  <Badge color="red" size="xs">
                    {translate('Flagged for risk')}
                  </Badge>
                ) : null}
              </Group>
              {/* What a client wrote is shown as text, never as markup. */}
              <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
                {m.content}
              </Text>
              {m.attachment_id && (
                <Anchor
                  component="button"
                  size="sm"
                  onClick={() =>
                    void downloadAuthenticated(
                      `/patients/${patientId}/portal-documents/${m.attachment_id}/file`,
                      m.attachment_label ?? 'attachment',
                    ).then(setFileError)
                  }
                >
                  📎 {m.attachment_label}
                </Anchor>
              )}
            </Paper>
          ))}
        </Stack>
        <Group mt="sm" align="flex-end" wrap="nowrap">
          <Textarea
            style={{ flex: 1 }}
            aria-label={translate('Reply')}
            placeholder={translate('Reply')}
            autosize
            minRows={1}
            maxLength={5000}
            value={reply}
            onChange={(e) => setReply(e.currentTarget.value)}
          />
          <Button onClick={() => send.mutate(reply.trim())} disabled={!reply.trim()} loading={send.isPending}>
            {translate('Send')}
          </Button>
        </Group>
        {send.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(send.error, translate('Could not send message.'))}
          </Text>
        )}
      </Paper>
      <Paper withBorder radius="md" p="md" data-testid="preview-requests">
        <Title order={2} size="h4" mb="xs">
          {translate('Appointment requests')}
        </Title>
        {data.requests.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No requests.')}
          </Text>
        )}
        {data.requests.map((r) => (
          <Group key={r.id} justify="space-between">
            <Text size="sm">
              {translate(REQUEST_LABEL[r.request_type] ?? r.request_type)} · {formatInstant(r.slot_start ?? r.scheduled_start)}
            </Text>
            <Badge variant="light">{r.status}</Badge>
          </Group>
        ))}
      </Paper>
      <Paper withBorder radius="md" p="md" data-testid="preview-documents">
        <Title order={2} size="h4" mb="xs">
          {translate('Documents')}
        </Title>
        {data.documents.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No documents yet.')}
          </Text>
        )}
        {data.documents.map((d) => (
          <Group key={d.id} justify="space-between">
            <Text size="sm">{d.label}</Text>
            <Button
              size="xs"
              variant="default"
              onClick={() => void downloadAuthenticated(`/patients/${patientId}/portal-documents/${d.id}/file`, d.label).then(setFileError)}
            >
              {translate('Download')}
            </Button>
          </Group>
        ))}
        {fileError && (
          <Text size="sm" c="red" role="alert">
            {fileError}
          </Text>
        )}
      </Paper>
      <Paper withBorder radius="md" p="md" data-testid="preview-checkins">
        <Title order={2} size="h4" mb="xs">
          {translate('Check-ins')}
        </Title>
        {data.checkins.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No check-ins answered yet.')}
          </Text>
        )}
        {data.checkins.map((c) => (
          <Text key={c.id} size="sm">
            {c.template_type.toUpperCase()} · {c.total_score ?? translate('Not scored')} · {formatInstant(c.completed_at)}
          </Text>
        ))}
      </Paper>
    </Stack>
  );
}

export default ClientPreview;
