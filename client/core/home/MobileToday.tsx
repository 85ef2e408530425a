import { Card, Group, SimpleGrid, Stack, Text, ThemeIcon, Title, UnstyledButton } from '@mantine/core';
import { IconChecklist, IconChevronRight } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useMemo } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { alertDestination } from '../frame/alerts.logic';
import { ServiceText } from '../ui/ServiceText';
import { translate } from '../i18n';
import { fetchAlerts, fetchAppointments, fetchReadiness, fetchUnconfirmed, fetchUnsigned, homeKeys } from './api';
import { worksOutcomes } from './dayWrap.logic';
import { alertLabel, clinicianZone, dayIn, firstNameOf, timeGreeting } from './home.logic';
import { AppointmentRow, CardSkeleton, Metric, PartFailed, ReadinessCard } from './HomeParts';

/** The phone's home: the day's sessions, what is waiting, and the way to close the day. */
export function MobileToday() {
  const { therapist } = useAuth();
  const zone = clinicianZone(therapist);
  const now = DateTime.now().setZone(zone);
  const today = now.toISODate() ?? '';
  const outcomesToo = worksOutcomes(therapist);
  const appointments = useQuery({ queryKey: homeKeys.appointments, queryFn: fetchAppointments, retry: false });
  const unsigned = useQuery({ queryKey: homeKeys.unsigned, queryFn: fetchUnsigned, retry: false });
  const unconfirmed = useQuery({ queryKey: homeKeys.unconfirmed, queryFn: fetchUnconfirmed, retry: false, enabled: outcomesToo });
  const alerts = useQuery({ queryKey: homeKeys.alerts, queryFn: fetchAlerts, retry: false });
  const readiness = useQuery({
    queryKey: homeKeys.readiness,
    queryFn: fetchReadiness,
    retry: false,
    enabled: therapist?.credential_type === 'trainee',
  });

  const todays = useMemo(
    () =>
      (appointments.data ?? [])
        .filter((a) => a.status !== 'cancelled' && a.patient_id !== null && dayIn(a.scheduled_start ?? a.start_time, zone) === today)
        .sort((a, b) => String(a.scheduled_start ?? '').localeCompare(String(b.scheduled_start ?? ''))),
    [appointments.data, zone, today],
  );
  const unsignedCount = unsigned.data ? unsigned.data.length : null;
  const pending = unsignedCount === null ? null : unsignedCount + (outcomesToo ? (unconfirmed.data?.length ?? 0) : 0);
  const pendingKnown = pending !== null && (!outcomesToo || !unconfirmed.isError);

  return (
    <Stack gap="md" maw={640} mx="auto">
      <div>
        <Text size="xs" tt="uppercase" fw={700} c="dimmed">
          {new Intl.DateTimeFormat(undefined, { weekday: 'long', month: 'long', day: 'numeric' }).format(now.toJSDate())}
        </Text>
        <Title order={1} fz={24}>
          {timeGreeting(DateTime.now().hour)}, <ServiceText>{firstNameOf(therapist)}</ServiceText>
        </Title>
      </div>
      <SimpleGrid cols={2}>
        <Metric
          label={translate('Sessions today')}
          value={appointments.isPending ? '…' : appointments.isError ? null : todays.length}
          to="/m/schedule"
        />
        <Metric label={translate('Notes to sign')} value={unsigned.isPending ? '…' : unsignedCount} to="/m/unsigned" />
      </SimpleGrid>
      <Card withBorder radius="lg" padding="md" component="section" aria-label={translate('Today')}>
        <Text fw={700} mb={4}>
          {translate('Today')}
        </Text>
        {appointments.isPending ? (
          <CardSkeleton />
        ) : appointments.isError ? (
          <PartFailed message={appointments.error.message} />
        ) : todays.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No sessions scheduled today.')}
          </Text>
        ) : (
          todays.map((a) => (
            <AppointmentRow key={a.id} appointment={a} to={`/m/clients/${a.patient_id}`} name={a.display_name || translate('Client')} />
          ))
        )}
      </Card>
      <UnstyledButton component={Link} to="/m/day-wrap">
        <Card withBorder radius="lg" padding="md">
          <Group justify="space-between" wrap="nowrap">
            <Group wrap="nowrap">
              <ThemeIcon variant="light" size="lg" radius="xl">
                <IconChecklist size={18} />
              </ThemeIcon>
              <div>
                <Text fw={600}>{translate('Day wrap-up')}</Text>
                <Text size="sm" c="dimmed">
                  {!pendingKnown
                    ? translate('Close out notes, outcomes & hours')
                    : pending === 0
                      ? translate('Nothing pending')
                      : pending === 1
                        ? translate('1 item to close out')
                        : translate('{n} items to close out', { n: pending ?? 0 })}
                </Text>
              </div>
            </Group>
            <IconChevronRight size={18} />
          </Group>
        </Card>
      </UnstyledButton>
      {(alerts.data ?? []).length > 0 && (
        <Card withBorder radius="lg" padding="md" component="section" aria-label={translate('Needs attention')}>
          <Text fw={700} mb={4}>
            {translate('Needs attention')}
          </Text>
          <Stack gap={6}>
            {(alerts.data ?? []).slice(0, 3).map((a) => (
              <UnstyledButton key={a.id} component={Link} to={alertDestination(a, true)}>
                <Text size="sm" fw={600}>
                  <ServiceText>{alertLabel(a)}</ServiceText>
                </Text>
                {a.client_name && (
                  <Text size="xs" c="dimmed">
                    <ServiceText>{a.client_name}</ServiceText>
                  </Text>
                )}
              </UnstyledButton>
            ))}
          </Stack>
        </Card>
      )}
      <ReadinessCard record={readiness.data} variant="trainee" mobile checklist="/m/settings" />
    </Stack>
  );
}

export default MobileToday;
