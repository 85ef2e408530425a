import { Alert, Anchor, Badge, Button, Card, Group, SimpleGrid, Stack, Text, ThemeIcon, Title, UnstyledButton } from '@mantine/core';
import { IconAlertTriangle, IconCheck, IconInfoCircle, IconMessageCircle, IconNotes } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import type { AlertRow } from '../frame/alerts.logic';
import { ServiceText } from '../ui/ServiceText';
import { phrase, translate } from '../i18n';
import { formatCalendarDate } from '../lib/dates';
import { readStorage, writeStorage } from '../lib/storage';
import { dismissAlert, fetchAlerts, fetchBriefing, fetchSettings, fetchStats, homeKeys } from './api';
import { alertLabel, firstNameOf, generalCounters, generalLine, nextVisitCount, timeGreeting } from './home.logic';
import { CardSkeleton, HomeHeader, Metric, SectionCard } from './HomeParts';
import { useClock } from './TraineeDashboard';

export const VISITS_KEY = 'nuvo_dashboard_visits';
export const ALERT_DISMISSED_EVENT = 'nuvo:alert_dismissed';

interface PulseRow {
  patient_id?: number;
  id?: number;
  display_name?: string;
  status?: string;
  signals?: string[];
}

const STATUS: Record<string, { label: string; color: string }> = {
  needs_attention: { label: phrase('Needs attention'), color: 'pink' },
  improving: { label: phrase('Improving'), color: 'teal' },
  new_referral: { label: phrase('New referral'), color: 'blue' },
  overdue: { label: phrase('Overdue'), color: 'yellow' },
};

function severityIcon(severity: string | null | undefined) {
  const level = (severity ?? '').toUpperCase();
  if (level === 'CRITICAL' || level === 'HIGH') return <IconAlertTriangle size={16} />;
  return <IconInfoCircle size={16} />;
}

export function Dashboard() {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const now = useClock();
  const stats = useQuery({ queryKey: homeKeys.stats, queryFn: fetchStats, retry: false });
  useQuery({ queryKey: homeKeys.settings, queryFn: fetchSettings, retry: false });
  const alerts = useQuery({ queryKey: homeKeys.alerts, queryFn: fetchAlerts, retry: false });
  const briefing = useQuery({ queryKey: homeKeys.briefing, queryFn: fetchBriefing, retry: false });
  const [hidden, setHidden] = useState<number[]>([]);

  useEffect(() => {
    writeStorage(VISITS_KEY, String(nextVisitCount(readStorage(VISITS_KEY))));
  }, []);
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === 'visible') void queryClient.invalidateQueries({ queryKey: homeKeys.all });
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [queryClient]);

  const dismiss = useMutation({ mutationFn: dismissAlert });
  const onDismiss = (alert: AlertRow) => {
    // Gone at once; the answer is not waited for.
    setHidden((list) => [...list, alert.id]);
    dismiss.mutate(alert.id);
    window.dispatchEvent(new CustomEvent(ALERT_DISMISSED_EVENT, { detail: { id: alert.id } }));
  };

  const counters = generalCounters(stats.data, briefing.data);
  const pulse = (Array.isArray(briefing.data?.caseload) ? briefing.data.caseload : []) as PulseRow[];
  const shownAlerts = (alerts.data ?? []).slice(0, 5).filter((a) => !hidden.includes(a.id));
  const loading = stats.isPending;
  const unavailable = stats.isError && pulse.length === 0 && briefing.data?.session_count == null;
  const recent = stats.data?.recentSessions ?? [];
  const retry = () => void queryClient.invalidateQueries({ queryKey: homeKeys.all });

  return (
    <Stack gap="lg" p="lg" maw={1200} mx="auto">
      {unavailable && (
        <Alert color="yellow" variant="light">
          <Group justify="space-between">
            <Text size="sm">{translate('Unable to load dashboard data right now. Showing local shortcuts so you can keep working.')}</Text>
            <Button size="xs" variant="light" onClick={retry}>
              {translate('Retry')}
            </Button>
          </Group>
        </Alert>
      )}
      <Group gap="xs">
        <Badge variant="light" color={counters.gettingStarted ? 'blue' : 'teal'}>
          {counters.gettingStarted ? translate('Getting started') : translate('Active')}
        </Badge>
      </Group>
      <HomeHeader
        date={new Intl.DateTimeFormat(undefined, {
          weekday: 'long',
          month: 'long',
          day: 'numeric',
          hour: 'numeric',
          minute: '2-digit',
        }).format(now)}
        greeting={
          <>
            {timeGreeting(now.getHours())}, <ServiceText>{firstNameOf(therapist)}</ServiceText>
          </>
        }
        line={loading ? translate('Loading...') : generalLine(counters)}
        actions={
          <>
            <Button component={Link} to="/workspace" leftSection={<IconNotes size={16} />}>
              {translate('Session Workspace')}
            </Button>
            <Button component={Link} to="/consult" variant="light" leftSection={<IconMessageCircle size={16} />}>
              {translate('Consult Nuvo')}
            </Button>
          </>
        }
      />
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Metric label={translate('Patients')} value={loading ? '…' : counters.patients} to="/patients" />
        <Metric label={translate('Today')} value={loading ? '…' : counters.today} to="/schedule" />
        <Metric label={translate('This Week')} value={loading ? '…' : counters.week} />
        <Metric label={translate('Unsigned')} value={loading ? '…' : counters.unsigned} to="/unsigned" />
      </SimpleGrid>

      {counters.gettingStarted && (
        <SectionCard title={translate("Welcome! Here's how to get started in 3 steps")}>
          <Stack gap="xs">
            {[
              { done: (counters.patients ?? 0) > 0, label: phrase('Add your first client'), to: '/patients?new=1' },
              { done: (stats.data?.totalSessions ?? 0) > 0, label: phrase('Record a session note'), to: '/workspace' },
              { done: false, label: phrase('Ask a clinical question'), to: '/consult' },
            ].map((step, i) => (
              <Group key={step.label} gap="sm">
                <ThemeIcon radius="xl" size="sm" variant={step.done ? 'filled' : 'light'} color={step.done ? 'teal' : 'gray'}>
                  {step.done ? <IconCheck size={12} /> : <Text size="xs">{i + 1}</Text>}
                </ThemeIcon>
                <Anchor component={Link} to={step.to} size="sm">
                  {translate(step.label)}
                </Anchor>
              </Group>
            ))}
            <Group gap="xs" mt="xs">
              <Button component={Link} to="/workspace" size="xs" variant="light">
                {translate('Session Workspace')}
              </Button>
              <Button component={Link} to="/patients?new=1" size="xs" variant="light">
                {translate('New Patient')}
              </Button>
              <Button component={Link} to="/consult" size="xs" variant="light">
                {translate('Consult Nuvo')}
              </Button>
              <Button component={Link} to="/patients" size="xs" variant="light">
                {translate('Patient Records')}
              </Button>
            </Group>
          </Stack>
        </SectionCard>
      )}

      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="lg">
        <SectionCard title={translate('Caseload pulse')}>
          {briefing.isPending ? (
            <CardSkeleton />
          ) : pulse.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('The caseload pulse appears here once Nuvo has read your caseload.')}
            </Text>
          ) : (
            <Stack gap={6}>
              {pulse.slice(0, 6).map((row, i) => {
                const id = row.patient_id ?? row.id;
                const status = STATUS[row.status ?? ''] ?? { label: row.status ?? phrase('Other'), color: 'gray' };
                return (
                  <UnstyledButton key={id ?? i} component={Link} to={id ? `/patients/${id}` : '/patients'}>
                    <Group justify="space-between" wrap="nowrap">
                      <Text size="sm" fw={600} truncate>
                        <ServiceText>{row.display_name || translate('Client')}</ServiceText>
                      </Text>
                      <Badge color={status.color} variant="light">
                        {translate(status.label)}
                      </Badge>
                    </Group>
                    {(row.signals ?? []).length > 0 && (
                      <Text size="xs" c="dimmed">
                        <ServiceText>{(row.signals ?? []).join(' · ')}</ServiceText>
                      </Text>
                    )}
                  </UnstyledButton>
                );
              })}
              {pulse.length > 6 && (
                <Anchor component={Link} to="/patients" size="sm">
                  {translate('+{n} more - view full caseload', { n: pulse.length - 6 })}
                </Anchor>
              )}
            </Stack>
          )}
        </SectionCard>
        <SectionCard title={translate('Proactive Alerts ({n})', { n: shownAlerts.length })}>
          {alerts.isPending ? (
            <CardSkeleton />
          ) : alerts.isError ? (
            <Text size="sm" c="red.4">
              {alerts.error.message}
            </Text>
          ) : shownAlerts.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No open alerts.')}
            </Text>
          ) : (
            <Stack gap="sm">
              {shownAlerts.map((a) => (
                <Card key={a.id} withBorder padding="sm" radius="md">
                  <Group justify="space-between" wrap="nowrap" align="flex-start">
                    <Group gap="xs" wrap="nowrap" align="flex-start">
                      {severityIcon(a.severity)}
                      <div>
                        <Text size="sm" fw={600}>
                          <ServiceText>{alertLabel(a)}</ServiceText>
                        </Text>
                        <Text size="xs" c="dimmed">
                          <ServiceText>{[a.severity, a.client_name].filter(Boolean).join(' · ')}</ServiceText>
                        </Text>
                      </div>
                    </Group>
                    <Group gap={4} wrap="nowrap">
                      <Button
                        size="xs"
                        variant="subtle"
                        component={Link}
                        to={a.patient_id ? `/consult?patient=${encodeURIComponent(String(a.patient_id))}` : '/consult'}
                      >
                        {translate('Ask Nuvo')}
                      </Button>
                      <Button size="xs" variant="subtle" color="gray" onClick={() => onDismiss(a)}>
                        {translate('Dismiss')}
                      </Button>
                    </Group>
                  </Group>
                </Card>
              ))}
            </Stack>
          )}
        </SectionCard>
      </SimpleGrid>

      <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Latest Client Sessions')}>
        <Title order={2} fz={17} mb="sm">
          {translate('Latest Client Sessions')}
        </Title>
        {loading ? (
          <CardSkeleton />
        ) : counters.patients === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No clients yet. Add a patient to get started.')}
          </Text>
        ) : recent.length === 0 && (stats.data?.totalSessions ?? 0) === 0 ? (
          <Text size="sm" c="dimmed">
            {counters.patients === 1
              ? translate('Your client has no sessions yet. Open Workspace to record one.')
              : translate('Your {n} clients have no sessions yet. Open Workspace to record one.', { n: counters.patients ?? 0 })}
          </Text>
        ) : recent.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No sessions in the last 14 days. {n} session(s) on record.', { n: stats.data?.totalSessions ?? 0 })}
          </Text>
        ) : (
          <Stack gap={6}>
            {recent.map((s) => (
              <UnstyledButton key={s.id} component={Link} to={`/patients/${s.patient_id}/sessions/${s.id}`}>
                <Group justify="space-between" wrap="nowrap">
                  <Text size="sm" fw={600} truncate>
                    <ServiceText>{s.display_name || translate('Client')}</ServiceText> · {formatCalendarDate(s.session_date)}
                  </Text>
                  <Badge variant="light" color={s.is_signed ? 'teal' : 'yellow'}>
                    {s.is_signed ? translate('Signed') : translate('Unsigned')}
                  </Badge>
                </Group>
                <Text size="xs" c="dimmed">
                  {translate('No assessment recorded')}
                </Text>
              </UnstyledButton>
            ))}
          </Stack>
        )}
      </Card>
    </Stack>
  );
}

export default Dashboard;
