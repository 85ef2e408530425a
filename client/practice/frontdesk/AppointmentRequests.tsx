import { Alert, Button, Card, Group, Stack, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { answerRequest, fetchRequests, inboxKeys, type AppointmentRequest } from './inboxApi';

function RequestRow({ request }: { request: AppointmentRequest }) {
  const queryClient = useQueryClient();
  const [counter, setCounter] = useState('');
  const [error, setError] = useState<string | null>(null);
  const answer = useMutation({
    mutationFn: (status: 'approved' | 'declined' | 'countered') =>
      answerRequest(request.id, status, status === 'countered' ? counter.trim() : undefined),
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: inboxKeys.requests }),
    onError: (failure) => setError(failureText(failure, phrase('Could not update appointment request'))),
  });
  const busy = answer.isPending;
  return (
    <Stack gap={6} py="sm" style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}>
      <Group justify="space-between" wrap="wrap">
        <Text fw={600} size="sm">
          {translate(request.request_type === 'cancel' ? 'Cancel request' : 'Reschedule request')} ·{' '}
          <ServiceText>{request.display_name}</ServiceText>
        </Text>
        <Text size="sm" c="dimmed">
          {request.scheduled_start ? formatInstant(request.scheduled_start) : translate('Unknown')}
        </Text>
      </Group>
      {request.message && (
        <Text size="sm">
          <ServiceText>{request.message}</ServiceText>
        </Text>
      )}
      <Group gap="xs" align="flex-end" wrap="wrap">
        <Button size="xs" onClick={() => answer.mutate('approved')} disabled={busy} loading={busy && answer.variables === 'approved'}>
          {translate('Approve')}
        </Button>
        <Button
          size="xs"
          variant="default"
          onClick={() => answer.mutate('declined')}
          disabled={busy}
          loading={busy && answer.variables === 'declined'}
        >
          {translate('Decline')}
        </Button>
        <TextInput
          size="xs"
          placeholder={translate('Counter offer the client will see')}
          aria-label={translate('Counter offer the client will see')}
          value={counter}
          onChange={(event) => setCounter(event.currentTarget.value)}
          maxLength={2000}
          w={260}
        />
        <Button
          size="xs"
          variant="light"
          onClick={() => answer.mutate('countered')}
          disabled={busy || !counter.trim()}
          loading={busy && answer.variables === 'countered'}
        >
          {translate('Send counter offer')}
        </Button>
      </Group>
      {error && (
        <Text size="sm" c="red" role="alert">
          {error}
        </Text>
      )}
    </Stack>
  );
}

/** Clients' requests to change an appointment, waiting for the clinician's answer. */
export function AppointmentRequests() {
  const requests = useQuery({ queryKey: inboxKeys.requests, queryFn: fetchRequests, retry: false });
  if (requests.isError) return <Alert color="red">{failureText(requests.error, phrase('Could not load inbox'))}</Alert>;
  const list = requests.data ?? [];
  if (list.length === 0) return null;
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Appointment requests')}>
      <Title order={2} fz={16} mb="xs">
        {translate('Appointment requests')}
      </Title>
      {list.map((request) => (
        <RequestRow key={request.id} request={request} />
      ))}
    </Card>
  );
}
