import { Alert, Badge, Button, Card, CopyButton, Group, Select, Stack, Table, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { CardSkeleton } from '../../core/home/HomeParts';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchActivity, fetchSeats, moreKeys, sendInvite } from './api';
import { EVENT_LABELS, ROLE_LABELS } from './console.logic';

/** Seats in use against the practice's seats, and (for the owner) inviting someone to one. */
export function SeatsAndInvite({ owner }: { owner: boolean }) {
  const queryClient = useQueryClient();
  const seats = useQuery({ queryKey: moreKeys.seats, queryFn: fetchSeats, retry: false });
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<string | null>('clinician');
  const [link, setLink] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const invite = useMutation({
    mutationFn: () => sendInvite(email.trim(), role ?? 'clinician'),
    onSuccess: (answer) => {
      setError(null);
      setEmail('');
      setLink(answer?.invite_url ?? null);
      void queryClient.invalidateQueries({ queryKey: moreKeys.seats });
      void queryClient.invalidateQueries({ queryKey: moreKeys.activity });
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not send invite.'))),
  });
  const usage = seats.data;
  const full = typeof usage?.seats === 'number' && typeof usage.used === 'number' && usage.used >= usage.seats;
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Seats in use')}>
      <Stack gap="sm">
        <Group justify="space-between">
          <Title order={3} fz={16}>
            {translate('Seats in use')}
          </Title>
          {seats.isSuccess && (
            <Badge variant="light" color={full ? 'orange' : 'nuvo'} size="lg">
              {typeof usage?.used === 'number' && typeof usage.seats === 'number' ? `${usage.used} / ${usage.seats}` : translate('Unknown')}
            </Badge>
          )}
        </Group>
        {full && (
          <Text size="sm" c="orange.8">
            {translate('Every seat is taken. An invitation can still go out, but nobody can join until a seat is free.')}
          </Text>
        )}
        {owner && (
          <form
            onSubmit={(event) => {
              event.preventDefault();
              invite.mutate();
            }}
          >
            <Group align="flex-end" gap="xs" wrap="wrap">
              <TextInput
                label={translate('Email')}
                type="email"
                value={email}
                onChange={(event) => setEmail(event.currentTarget.value)}
                maxLength={200}
                w={260}
              />
              <Select
                label={translate('Role')}
                value={role}
                onChange={setRole}
                data={['clinician', 'supervisor', 'admin'].map((value) => ({ value, label: translate(ROLE_LABELS[value] ?? value) }))}
                w={160}
                allowDeselect={false}
              />
              <Button type="submit" loading={invite.isPending} disabled={!email.trim()}>
                {translate('Send invite')}
              </Button>
            </Group>
          </form>
        )}
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
        {link && (
          <Alert color="teal" title={translate('Invitation sent')}>
            <Group gap="xs" wrap="nowrap">
              <Text size="sm" style={{ wordBreak: 'break-all' }}>
                <ServiceText>{link}</ServiceText>
              </Text>
              <CopyButton value={link}>
                {({ copied, copy }) => (
                  <Button size="compact-xs" variant="light" onClick={copy}>
                    {translate(copied ? 'Copied' : 'Copy link')}
                  </Button>
                )}
              </CopyButton>
            </Group>
          </Alert>
        )}
        {owner && (usage?.invitations ?? []).length > 0 && (
          <Stack gap={4}>
            <Text size="sm" fw={600}>
              {translate('Pending invitations')}
            </Text>
            {(usage?.invitations ?? []).map((inv) => (
              <Text size="sm" key={inv.id} c="dimmed">
                <ServiceText>{inv.email}</ServiceText> · {translate(ROLE_LABELS[String(inv.role)] ?? String(inv.role))}
              </Text>
            ))}
          </Stack>
        )}
      </Stack>
    </Card>
  );
}

/** Administrative events of the practice, newest first; metadata only. */
export function ActivityLog({ mobile }: { mobile: boolean }) {
  const events = useQuery({ queryKey: moreKeys.activity, queryFn: fetchActivity, retry: false });
  const list = events.data ?? [];
  return (
    <Card withBorder radius="lg" padding={mobile ? 'md' : 'lg'} component="section" aria-label={translate('Activity log')}>
      <Stack gap="sm">
        <Title order={3} fz={16}>
          {translate('Activity log')}
        </Title>
        {events.isPending ? (
          <CardSkeleton lines={3} />
        ) : events.isError ? (
          <LoadFailed
            message={failureText(events.error, phrase('Could not load the activity log.'))}
            onRetry={() => void events.refetch()}
          />
        ) : list.length === 0 ? (
          <Text c="dimmed">{translate('No activity yet.')}</Text>
        ) : (
          <Table.ScrollContainer minWidth={600}>
            <Table verticalSpacing="xs" aria-label={translate('Activity log')}>
              <Table.Tbody>
                {list.map((event, index) => (
                  <Table.Tr key={event.id ?? index}>
                    <Table.Td w={170}>
                      <Text size="sm" c="dimmed">
                        {formatInstant(event.created_at)}
                      </Text>
                    </Table.Td>
                    <Table.Td w={220}>
                      <Badge variant="light" color={event.status === 'ok' ? 'gray' : 'orange'}>
                        {translate(EVENT_LABELS[String(event.event_type)] ?? String(event.event_type ?? ''))}
                      </Badge>
                    </Table.Td>
                    <Table.Td>
                      <Text size="sm">
                        <ServiceText>{event.message}</ServiceText>
                      </Text>
                      {event.actor_name && (
                        <Text size="xs" c="dimmed">
                          <ServiceText>{event.actor_name}</ServiceText>
                        </Text>
                      )}
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
          </Table.ScrollContainer>
        )}
      </Stack>
    </Card>
  );
}
