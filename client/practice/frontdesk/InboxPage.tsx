import { Alert, Badge, Button, Card, Grid, Group, Skeleton, Stack, Text, Textarea, Title, UnstyledButton } from '@mantine/core';
import { useMutation, useQueries, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { conversations, hasClientMessage, markRead, unreadTotals, type Conversation } from './inbox.logic';
import {
  assist,
  fetchMessages,
  inboxKeys,
  markAllRead,
  markMessageRead,
  sendMessage,
  type AssistAction,
  type SecureMessage,
} from './inboxApi';
import { AppointmentRequests } from './AppointmentRequests';

const READS: { action: AssistAction; title: string }[] = [
  { action: 'risk', title: phrase('Risk read') },
  { action: 'draft', title: phrase('Suggested reply') },
  { action: 'summarize', title: phrase('Thread summary') },
];

/** The three reads of a thread, asked once per conversation per visit; "Re-read" asks again. */
function AiReads({ conversation, visit, onUseReply }: { conversation: Conversation; visit: number; onUseReply: (text: string) => void }) {
  const [round, setRound] = useState(0);
  const reads = useQueries({
    queries: READS.map((read) => ({
      queryKey: [...inboxKeys.read(conversation.patientId, read.action, round), visit],
      queryFn: () => assist(conversation.patientId, read.action),
      staleTime: Infinity,
      retry: false,
    })),
  });
  return (
    <Card withBorder radius="lg" padding="md" component="section" aria-label={translate('AI reads')} bg="var(--nuvo-surface)">
      <Stack gap="sm">
        <Group justify="space-between">
          <Text fw={700}>{translate('AI reads')}</Text>
          <Button size="compact-xs" variant="subtle" onClick={() => setRound((r) => r + 1)}>
            {translate('Re-read')}
          </Button>
        </Group>
        {READS.map((read, index) => {
          const query = reads[index]!;
          return (
            <Stack gap={2} key={read.action} aria-label={translate(read.title)} role="group">
              <Text size="xs" fw={700} c="dimmed" tt="uppercase">
                {translate(read.title)}
              </Text>
              {query.isPending ? (
                <Skeleton height={32} />
              ) : (
                <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                  {query.data ? <ServiceText>{query.data}</ServiceText> : '—'}
                </Text>
              )}
              {read.action === 'draft' && query.data && (
                <Group>
                  <Button size="compact-xs" variant="light" onClick={() => onUseReply(query.data ?? '')}>
                    {translate('Use this reply →')}
                  </Button>
                </Group>
              )}
            </Stack>
          );
        })}
        <Text size="xs" c="dimmed">
          {translate('AI-generated. Review before acting; nothing is sent to the client automatically.')}
        </Text>
      </Stack>
    </Card>
  );
}

/** The clinician's side of the portal's secure messages, with the clients' change requests. */
export default function InboxPage() {
  const { pathname } = useLocation();
  const mobile = pathname.startsWith('/m/');
  const [params] = useSearchParams();
  const queryClient = useQueryClient();
  const [visit] = useState(() => Date.now());
  const messages = useQuery({ queryKey: inboxKeys.messages, queryFn: fetchMessages, retry: false });
  const [openId, setOpenId] = useState<number | null>(() => Number(params.get('patient')) || null);
  const [reply, setReply] = useState('');
  const [error, setError] = useState<string | null>(null);
  const list = useMemo(() => conversations(messages.data ?? []), [messages.data]);
  const totals = unreadTotals(list);
  const open = list.find((c) => c.patientId === openId) ?? null;

  // Opening a conversation reads it at once in the view, then tells the service one message at a time.
  useEffect(() => {
    if (!open || open.unread === 0) return;
    const unread = open.messages.filter((m) => m.sender === 'client' && !m.read_at);
    queryClient.setQueryData<SecureMessage[]>(inboxKeys.messages, (old) => markRead(old ?? [], open.patientId, new Date().toISOString()));
    void (async () => {
      for (const m of unread) await markMessageRead(m.id).catch(() => undefined);
    })();
  }, [open, queryClient]);

  const send = useMutation({
    mutationFn: () => sendMessage(open!.patientId, reply.trim()),
    onSuccess: () => {
      setReply('');
      setError(null);
      void queryClient.invalidateQueries({ queryKey: inboxKeys.messages });
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not send message'))),
  });
  const readAll = useMutation({
    mutationFn: markAllRead,
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: inboxKeys.messages }),
    onError: (failure) => setError(failureText(failure, phrase('Could not load inbox'))),
  });

  return (
    <Stack p={mobile ? 'md' : 'lg'} maw={1200} mx="auto" w="100%" gap="lg">
      <Group justify="space-between" align="flex-end" wrap="wrap">
        <Stack gap={2}>
          <Title order={1} fz={mobile ? 22 : 28}>
            {translate('Inbox')}
          </Title>
          {messages.isSuccess && (
            <Text c="dimmed" size="sm">
              {translate('Unread')}: {totals.messages} · {translate('Conversations')}: {totals.conversations}
            </Text>
          )}
        </Stack>
        <Button variant="default" onClick={() => readAll.mutate()} loading={readAll.isPending} disabled={totals.messages === 0}>
          {translate('Mark all read')}
        </Button>
      </Group>
      <AppointmentRequests />
      {error && (
        <Alert color="red" role="alert" withCloseButton onClose={() => setError(null)}>
          {error}
        </Alert>
      )}
      {messages.isPending ? (
        <Skeleton height={320} radius="lg" />
      ) : messages.isError ? (
        <LoadFailed message={failureText(messages.error, phrase('Could not load inbox'))} onRetry={() => void messages.refetch()} />
      ) : list.length === 0 ? (
        <Card withBorder radius="lg" padding="xl">
          <Text c="dimmed" ta="center">
            {translate('No messages yet.')}
          </Text>
        </Card>
      ) : (
        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Stack gap={6} role="list" aria-label={translate('Conversations')}>
              {list.map((c) => (
                <div role="listitem" key={c.patientId}>
                  <UnstyledButton
                    onClick={() => setOpenId(c.patientId)}
                    aria-current={c.patientId === open?.patientId ? 'true' : undefined}
                    p="sm"
                    w="100%"
                    style={{
                      borderRadius: 12,
                      border: '1px solid var(--mantine-color-default-border)',
                      background: c.patientId === open?.patientId ? 'var(--mantine-color-nuvo-light)' : undefined,
                    }}
                  >
                    <Group justify="space-between" wrap="nowrap">
                      <Stack gap={2} style={{ minWidth: 0 }}>
                        <Text fw={c.unread ? 700 : 500} size="sm" truncate>
                          <ServiceText>{c.name}</ServiceText>
                        </Text>
                        <Text size="xs" c="dimmed" truncate>
                          <ServiceText>{c.messages[c.messages.length - 1]?.message ?? ''}</ServiceText>
                        </Text>
                      </Stack>
                      {c.unread > 0 && (
                        <Badge size="sm" circle>
                          {c.unread}
                        </Badge>
                      )}
                    </Group>
                  </UnstyledButton>
                </div>
              ))}
            </Stack>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 8 }}>
            {!open ? (
              <Card withBorder radius="lg" padding="xl">
                <Text c="dimmed" ta="center">
                  {translate('Choose a conversation.')}
                </Text>
              </Card>
            ) : (
              <Stack gap="md">
                <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Conversation')}>
                  <Stack gap="sm">
                    <Title order={2} fz={18}>
                      <ServiceText>{open.name}</ServiceText>
                    </Title>
                    {open.messages.map((m) => (
                      <Stack
                        key={m.id}
                        gap={2}
                        p="sm"
                        maw="85%"
                        style={{
                          alignSelf: m.sender === 'client' ? 'flex-start' : 'flex-end',
                          borderRadius: 12,
                          background: m.sender === 'client' ? 'var(--mantine-color-gray-1)' : 'var(--mantine-color-nuvo-light)',
                        }}
                      >
                        <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                          <ServiceText>{m.message ?? ''}</ServiceText>
                        </Text>
                        <Text size="xs" c="dimmed">
                          {formatInstant(m.created_at)}
                        </Text>
                      </Stack>
                    ))}
                    <Textarea
                      label={translate('Reply')}
                      value={reply}
                      onChange={(event) => setReply(event.currentTarget.value)}
                      autosize
                      minRows={3}
                      maxLength={4000}
                    />
                    <Group>
                      <Button onClick={() => send.mutate()} loading={send.isPending} disabled={!reply.trim()}>
                        {translate('Send Secure Message')}
                      </Button>
                    </Group>
                  </Stack>
                </Card>
                {hasClientMessage(open) && <AiReads key={open.patientId} conversation={open} visit={visit} onUseReply={setReply} />}
              </Stack>
            )}
          </Grid.Col>
        </Grid>
      )}
    </Stack>
  );
}
