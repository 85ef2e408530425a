import { ActionIcon, Alert, Anchor, Button, Card, Group, Stack, Text, ThemeIcon, Title, UnstyledButton } from '@mantine/core';
import { IconChevronRight, IconCircleCheck, IconClockHour4, IconX } from '@tabler/icons-react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { ServiceText } from '../ui/ServiceText';
import { phrase, translate } from '../i18n';
import { formatCalendarDate, formatInstant } from '../lib/dates';
import { getMobileShell, isNativeMobile } from '../mobile/shell';
import { fetchUnconfirmed, fetchUnsigned, homeKeys, recordOutcome, type HomeAppointment } from './api';
import { isClosedOut, outcomeText, personName, WRAP_NOTE_ROWS, wrapHeadline, worksOutcomes, type Outcome } from './dayWrap.logic';

const OUTCOMES: { value: Outcome; label: string; color: string }[] = [
  { value: 'happened', label: phrase('Happened'), color: 'teal' },
  { value: 'no_show', label: phrase('No-show'), color: 'yellow' },
  { value: 'cancelled', label: phrase('Cancelled'), color: 'gray' },
];

function buzz() {
  if (!isNativeMobile()) return;
  try {
    void getMobileShell()?.haptics?.success();
  } catch {
    // A phone without a vibration motor still saved the outcome.
  }
}

/** The phone's end-of-day page: sign the day's notes and say what happened in past sessions. */
export function DayWrap() {
  const { therapist } = useAuth();
  const outcomesToo = worksOutcomes(therapist);
  const unsigned = useQuery({ queryKey: homeKeys.unsigned, queryFn: fetchUnsigned, retry: false });
  const unconfirmed = useQuery({ queryKey: homeKeys.unconfirmed, queryFn: fetchUnconfirmed, retry: false, enabled: outcomesToo });
  const [confirmed, setConfirmed] = useState<Record<number, string>>({});
  const [notice, setNotice] = useState<string | null>(null);
  const save = useMutation({
    mutationFn: ({ id, outcome }: { id: number; outcome: Outcome }) => recordOutcome(id, outcome),
    onSuccess: (answer, { id, outcome }) => {
      setNotice(null);
      setConfirmed((done) => ({ ...done, [id]: outcomeText(outcome, answer?.hours_logged === true) }));
      buzz();
    },
    onError: (error) => setNotice(error instanceof Error ? error.message : translate('Could not save')),
  });

  const loading = unsigned.isPending || (outcomesToo && unconfirmed.isPending);
  const loadError = unsigned.error ?? (outcomesToo ? unconfirmed.error : null);
  const notes = unsigned.data ?? [];
  const appointments: HomeAppointment[] = outcomesToo ? (unconfirmed.data ?? []) : [];
  const open = appointments.filter((a) => !(a.id in confirmed));
  const state = {
    loading,
    error: loadError ? loadError.message || translate('Could not load') : null,
    unsigned: notes.length,
    openAppointments: open.length,
  };

  return (
    <Stack gap="md" maw={640} mx="auto">
      <Group justify="space-between" align="flex-start" wrap="nowrap">
        <div>
          <Title order={1} fz={24}>
            {translate('Day wrap-up')}
          </Title>
          <Text c="dimmed" size="sm">
            {wrapHeadline(state)}
          </Text>
        </div>
        <ActionIcon component={Link} to="/m/more" variant="subtle" size="lg" aria-label={translate('Close')}>
          <IconX size={20} />
        </ActionIcon>
      </Group>
      {(state.error || notice) && (
        <Alert color="red" variant="light" role="alert">
          {notice ?? state.error}
        </Alert>
      )}
      {isClosedOut(state) && (
        <Card withBorder radius="lg" padding="xl">
          <Stack align="center" gap={6} ta="center">
            <ThemeIcon size={48} radius="xl" color="teal" variant="light">
              <IconCircleCheck size={28} />
            </ThemeIcon>
            <Title order={2} fz={20}>
              {translate('Day closed out.')}
            </Title>
            <Text c="dimmed">{translate('Notes signed, outcomes confirmed. See you tomorrow.')}</Text>
          </Stack>
        </Card>
      )}
      {appointments.length > 0 && (
        <Stack gap="xs" component="section" aria-label={translate('Confirm what happened')}>
          <Text fw={700}>{translate('Confirm what happened · {n}', { n: open.length })}</Text>
          {appointments.map((a) => (
            <Card key={a.id} withBorder radius="md" padding="sm">
              <Text fw={600}>
                <ServiceText>{personName(a, translate('Client'))}</ServiceText>
              </Text>
              <Text size="sm" c="dimmed">
                {formatInstant(a.scheduled_start, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' })}
              </Text>
              {a.id in confirmed ? (
                <Text c="teal.4" fw={600} mt={6}>
                  {confirmed[a.id]}
                </Text>
              ) : (
                <Group gap="xs" mt={6} grow>
                  {OUTCOMES.map((o) => (
                    <Button
                      key={o.value}
                      size="xs"
                      variant="light"
                      color={o.color}
                      loading={save.isPending && save.variables?.id === a.id && save.variables.outcome === o.value}
                      onClick={() => save.mutate({ id: a.id, outcome: o.value })}
                    >
                      {translate(o.label)}
                    </Button>
                  ))}
                </Group>
              )}
            </Card>
          ))}
        </Stack>
      )}
      {notes.length > 0 && (
        <Stack gap="xs" component="section" aria-label={translate('Unsigned notes')}>
          <Text fw={700}>{translate('Unsigned notes · {n}', { n: notes.length })}</Text>
          <Card withBorder radius="md" padding={0}>
            {notes.slice(0, WRAP_NOTE_ROWS).map((n) => (
              <UnstyledButton key={n.id} component={Link} to={`/m/clients/${n.patient_id}/session/${n.id}`} px="md" py="sm" display="block">
                <Group justify="space-between" wrap="nowrap">
                  <div style={{ minWidth: 0 }}>
                    <Text fw={600} truncate>
                      <ServiceText>{n.display_name || n.client_id || translate('Client')}</ServiceText>
                    </Text>
                    <Text size="xs" c="dimmed">
                      {formatCalendarDate(n.session_date)}
                    </Text>
                  </div>
                  <IconChevronRight size={16} />
                </Group>
              </UnstyledButton>
            ))}
          </Card>
          {notes.length > WRAP_NOTE_ROWS && (
            <Anchor component={Link} to="/m/unsigned" size="sm" fw={600}>
              {translate('View all {n} unsigned notes', { n: notes.length })}
            </Anchor>
          )}
        </Stack>
      )}
      {outcomesToo && (
        <UnstyledButton component={Link} to="/m/hours">
          <Card withBorder radius="md" padding="md">
            <Group wrap="nowrap">
              <ThemeIcon variant="light" size="lg" radius="xl">
                <IconClockHour4 size={18} />
              </ThemeIcon>
              <div>
                <Text fw={600}>{translate('Log today’s hours')}</Text>
                <Text size="sm" c="dimmed">
                  {translate('Keep your audit-ready personal copy current')}
                </Text>
              </div>
            </Group>
          </Card>
        </UnstyledButton>
      )}
    </Stack>
  );
}

export default DayWrap;
