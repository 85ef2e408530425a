import { Alert, Anchor, Button, Group, Loader, Paper, Progress, SimpleGrid, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { failureText } from '../../core/api';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { fetchCheckins, portalKeys } from './api';
import { isOpen } from './checkins.logic';
import { checklist, greetingFor, MOODS } from './home.logic';
import { FALLBACKS, get, keys, send, type PortalHome } from './portalApi';
import { WaitingCheckin } from './WaitingCheckin';

/** One card per check-in the clinician is waiting for; it opens straight into the questions. */
function CheckinCards() {
  const list = useQuery({ queryKey: portalKeys.checkins, queryFn: ({ signal }) => fetchCheckins(signal) });
  const open = (list.data?.assessments ?? []).filter((checkin) => isOpen(checkin));
  return open.map((checkin) => (
    <WaitingCheckin
      key={checkin.token}
      checkin={checkin}
      title={translate('Check-in waiting: {name}', { name: checkin.name })}
      action={translate('Start check-in')}
      testId="home-checkin-card"
    />
  ));
}

function MoodPicker({ today }: { today: number | null }) {
  const queryClient = useQueryClient();
  const [picked, setPicked] = useState<number | null>(today);
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    setPicked(today);
  }, [today]);
  useEffect(() => {
    if (!saved) return undefined;
    const timer = window.setTimeout(() => setSaved(false), 2200);
    return () => window.clearTimeout(timer);
  }, [saved]);
  const save = useMutation({
    mutationFn: (score: number) => send('POST', '/client-portal/mood', { score }, 'Could not save your mood.'),
    onMutate: (score) => {
      const before = picked;
      setPicked(score);
      return before;
    },
    onError: (_e, _s, before) => setPicked(before ?? null),
    onSuccess: () => {
      setSaved(true);
      void queryClient.invalidateQueries({ queryKey: keys.home });
    },
  });
  return (
    <Paper withBorder radius="md" p="md">
      <Text fw={600} mb="xs">
        {translate('How are you feeling today?')}
      </Text>
      <Group gap={4} justify="space-between" wrap="nowrap" role="radiogroup" aria-label={translate('How are you feeling today?')}>
        {MOODS.map(([score, face, label]) => (
          <UnstyledButton
            key={score}
            role="radio"
            aria-checked={picked === score}
            aria-label={translate(label)}
            onClick={() => save.mutate(score)}
            p={6}
            style={{
              borderRadius: 12,
              textAlign: 'center',
              flex: 1,
              background: picked === score ? 'var(--mantine-color-blue-light)' : undefined,
            }}
          >
            <Text fz={28} lh={1}>
              {face}
            </Text>
            <Text size="xs">{translate(label)}</Text>
          </UnstyledButton>
        ))}
      </Group>
      {saved && (
        <Text size="sm" c="teal" mt="xs" role="status">
          {translate('Saved — thanks for checking in.')}
        </Text>
      )}
      {save.isError && (
        <Text size="sm" c="red" mt="xs" role="alert">
          {failureText(save.error, translate('Could not save your mood.'))}
        </Text>
      )}
    </Paper>
  );
}

function ActionCard({ title, detail, to, action }: { title: string; detail?: string; to: string; action: string }) {
  return (
    <Paper withBorder radius="md" p="md" data-testid="home-action">
      <Group justify="space-between" gap="sm">
        <div style={{ minWidth: 0 }}>
          <Text fw={600}>{title}</Text>
          {detail && (
            <Text size="sm" c="dimmed" lineClamp={2}>
              {detail}
            </Text>
          )}
        </div>
        <Button component={Link} to={to} variant="light">
          {action}
        </Button>
      </Group>
    </Paper>
  );
}

/** "/client/home": a greeting, today's mood, the next session, what is waiting, and getting started. */
export function ClientHome() {
  const home = useQuery({ queryKey: keys.home, queryFn: ({ signal }) => get<PortalHome>('/client-portal/home', FALLBACKS.portal, signal) });
  // Waiting check-ins have their own call: they still show when the rest of home cannot load.
  if (home.isPending || home.isError)
    return (
      <Stack gap="md" maw={720}>
        {home.isPending ? (
          <Loader aria-label={translate('Loading…')} />
        ) : (
          <LoadFailed message={failureText(home.error, translate(FALLBACKS.portal))} onRetry={() => void home.refetch()} />
        )}
        <CheckinCards />
      </Stack>
    );
  const data = home.data;
  const first = data.client.display_name.split(/\s+/)[0] ?? '';
  const now = Date.now();
  const next = data.appointments.find((a) => Date.parse(a.scheduled_start) >= now);
  const unread = data.messages.find((m) => m.sender_type === 'therapist' && !m.client_viewed_at);
  const items = checklist(data, now);
  const done = items.filter((i) => i.done).length;
  const caughtUp = !unread && data.assessments.length === 0;
  return (
    <Stack gap="md" maw={720}>
      <div>
        <Title order={1} size="h2">
          {first ? `${translate(greetingFor(new Date().getHours()))}, ${first}` : translate(greetingFor(new Date().getHours()))}
        </Title>
        {data.therapist.name && (
          <Text size="sm" c="dimmed">
            {translate('Your clinician: {name}', { name: data.therapist.name })}
          </Text>
        )}
      </div>
      <MoodPicker today={data.mood.today} />
      <Paper withBorder radius="md" p="md" data-testid="next-session">
        <Text fw={600}>{translate('Next session')}</Text>
        {next ? (
          <Group justify="space-between" mt={4}>
            <Text size="sm">
              {formatInstant(next.scheduled_start, { weekday: 'long', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' })}
            </Text>
            <Anchor component={Link} to="/client/appointments" size="sm">
              {translate('View appointments')}
            </Anchor>
          </Group>
        ) : (
          <Text size="sm" c="dimmed">
            {translate('No session is booked yet.')}{' '}
            <Anchor component={Link} to="/client/appointments" size="sm">
              {translate('Request a new appointment')}
            </Anchor>
          </Text>
        )}
      </Paper>
      {unread && (
        <ActionCard
          title={translate('New message from your clinician')}
          detail={unread.content}
          to="/client/messages"
          action={translate('Read')}
        />
      )}
      <CheckinCards />
      {caughtUp && (
        <Alert color="teal" variant="light">
          {translate("You're all caught up")}
        </Alert>
      )}
      <Paper withBorder radius="md" p="md">
        <Group justify="space-between" mb={6}>
          <Text fw={600}>{translate('Getting started')}</Text>
          <Text size="sm" c="dimmed">
            {Math.round((done / items.length) * 100)}%
          </Text>
        </Group>
        <Progress value={(done / items.length) * 100} mb="sm" aria-label={translate('Getting started')} />
        <SimpleGrid cols={1} spacing={4}>
          {items.map((item) => (
            <Text key={item.label} size="sm" c={item.done ? 'dimmed' : undefined} td={item.done ? 'line-through' : undefined}>
              {item.done ? '✓ ' : '○ '}
              {translate(item.label)}
            </Text>
          ))}
        </SimpleGrid>
      </Paper>
      <Text size="xs" c="dimmed">
        {translate('Messages are not read around the clock. For anything urgent, use Get help.')}
      </Text>
    </Stack>
  );
}

export default ClientHome;
