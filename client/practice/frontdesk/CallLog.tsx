import { Alert, Anchor, Badge, Card, Grid, Group, Skeleton, Stack, Tabs, Text, UnstyledButton } from '@mantine/core';
import { IconAlertTriangle, IconMicrophone } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchCall, fetchCalls, frontDeskKeys, recordingUrl, type CallRecord } from './api';
import { CALL_FILTERS, durationLabel } from './frontdesk.logic';

/** The recording, fetched with the session once the call is opened; the object URL is freed on leaving. */
function Recording({ call }: { call: CallRecord }) {
  const [url, setUrl] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!call.has_recording) return;
    let live = true;
    let made: string | null = null;
    recordingUrl(call.id).then(
      (next) => {
        made = next;
        if (live) setUrl(next);
        else URL.revokeObjectURL(next);
      },
      (failure: unknown) => live && setError(failureText(failure, phrase('Could not load this call.'))),
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [call.id, call.has_recording]);
  if (!call.has_recording)
    return (
      <Text size="sm" c="dimmed">
        {translate('No recording is available; only the transcription was captured.')}
      </Text>
    );
  if (error)
    return (
      <Text size="sm" c="red">
        {error}
      </Text>
    );
  if (!url) return <Skeleton height={36} radius="xl" />;
  return <audio controls src={url} aria-label={translate('Voicemail recording')} style={{ width: '100%' }} />;
}

function CallDetail({ id, agentName }: { id: number; agentName: string }) {
  const detail = useQuery({ queryKey: frontDeskKeys.call(id), queryFn: () => fetchCall(id), retry: false });
  if (detail.isPending) return <Skeleton height={200} radius="lg" />;
  if (detail.isError)
    return <LoadFailed message={failureText(detail.error, phrase('Could not load this call.'))} onRetry={() => void detail.refetch()} />;
  const call = detail.data.call;
  if (!call) return <Text c="dimmed">{translate('Could not load this call.')}</Text>;
  const transcript = call.transcript ?? [];
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Call detail')}>
      <Stack gap="md">
        {call.crisis_flag && (
          <Alert
            color="red"
            icon={<IconAlertTriangle size={18} />}
            title={translate('Crisis language detected during this call')}
            role="alert"
          >
            {translate('Review the transcript and follow your safety workflow.')}
          </Alert>
        )}
        <Group justify="space-between">
          <Text fw={700}>{call.from_number_masked ? <ServiceText>{call.from_number_masked}</ServiceText> : translate('Outbound')}</Text>
          <Text size="sm" c="dimmed">
            {formatInstant(call.started_at)} · {durationLabel(call.duration_seconds) ?? translate('Unknown')}
          </Text>
        </Group>
        {(call.outbound_purpose || call.outbound_goal) && (
          <Text size="sm">
            <ServiceText>{[call.outbound_purpose, call.outbound_goal].filter(Boolean).join(' — ')}</ServiceText>
          </Text>
        )}
        <Stack gap={4}>
          <Text size="xs" fw={700} c="dimmed" tt="uppercase">
            {translate('Transcript')}
          </Text>
          {transcript.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No transcript is attached yet.')}
            </Text>
          ) : (
            transcript.map((turn, index) => (
              <Text size="sm" key={index}>
                <Text span fw={600}>
                  {turn.role === 'nuvo' ? agentName : translate('Caller')}:
                </Text>{' '}
                <ServiceText>{turn.text ?? ''}</ServiceText>
              </Text>
            ))
          )}
        </Stack>
        {call.has_voicemail && (
          <Stack gap={6}>
            <Text size="xs" fw={700} c="dimmed" tt="uppercase">
              {translate('Voicemail')}
            </Text>
            {call.voicemail_transcript && (
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                <ServiceText>{call.voicemail_transcript}</ServiceText>
              </Text>
            )}
            <Recording call={call} />
          </Stack>
        )}
        <Group gap="md">
          {detail.data.patient?.id && (
            <Anchor component={Link} to={`/patients/${detail.data.patient.id}`} size="sm">
              {translate('Open chart')}
            </Anchor>
          )}
          {call.booking_request_id && (
            <Anchor component={Link} to={`/front-desk?status=all&inquiry=${call.booking_request_id}`} size="sm">
              {translate('Linked inquiry')}
            </Anchor>
          )}
        </Group>
      </Stack>
    </Card>
  );
}

/** The practice line's calls, filtered as the tabs say, with the opened call beside them. */
export function CallLog({ filter, onFilter, agentName }: { filter: string; onFilter: (filter: string) => void; agentName: string }) {
  const calls = useQuery({ queryKey: frontDeskKeys.calls(filter), queryFn: () => fetchCalls(filter), retry: false });
  const [selected, setSelected] = useState<number | null>(null);
  const list = calls.data?.calls ?? [];
  const open = list.find((c) => c.id === selected)?.id ?? list[0]?.id ?? null;
  return (
    <Stack gap="md">
      <Tabs value={filter} onChange={(value) => onFilter(value ?? 'all')}>
        <Tabs.List>
          {CALL_FILTERS.map((tab) => (
            <Tabs.Tab key={tab.key} value={tab.key}>
              {translate(tab.label)}
            </Tabs.Tab>
          ))}
        </Tabs.List>
      </Tabs>
      {calls.isPending ? (
        <Skeleton height={240} radius="lg" />
      ) : calls.isError ? (
        <LoadFailed message={failureText(calls.error, phrase('Could not load call history.'))} onRetry={() => void calls.refetch()} />
      ) : list.length === 0 ? (
        <Text c="dimmed">{translate('No calls yet.')}</Text>
      ) : (
        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: 5 }}>
            <Stack gap={6}>
              {calls.data.total !== null && calls.data.total > list.length && (
                <Text size="sm" c="dimmed">
                  {translate('Showing')} {list.length} {translate('of')} {calls.data.total}
                </Text>
              )}
              {list.map((call) => (
                <UnstyledButton
                  key={call.id}
                  onClick={() => setSelected(call.id)}
                  aria-current={call.id === open ? 'true' : undefined}
                  p="sm"
                  style={{
                    borderRadius: 12,
                    border: '1px solid var(--mantine-color-default-border)',
                    background: call.id === open ? 'var(--mantine-color-nuvo-light)' : undefined,
                  }}
                >
                  <Group justify="space-between" wrap="nowrap">
                    <Stack gap={2}>
                      <Text fw={600} size="sm">
                        {call.from_number_masked ? <ServiceText>{call.from_number_masked}</ServiceText> : translate('Outbound')}
                      </Text>
                      <Text size="xs" c="dimmed">
                        {formatInstant(call.started_at)} · {durationLabel(call.duration_seconds) ?? translate('Unknown')}
                      </Text>
                    </Stack>
                    <Group gap={4}>
                      {call.crisis_flag && (
                        <Badge color="red" variant="light">
                          {translate('Crisis')}
                        </Badge>
                      )}
                      {call.has_voicemail && (
                        <Badge color="grape" variant="light" leftSection={<IconMicrophone size={12} />}>
                          {translate('Voicemail')}
                        </Badge>
                      )}
                    </Group>
                  </Group>
                </UnstyledButton>
              ))}
            </Stack>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 7 }}>{open !== null && <CallDetail id={open} agentName={agentName} />}</Grid.Col>
        </Grid>
      )}
    </Stack>
  );
}
