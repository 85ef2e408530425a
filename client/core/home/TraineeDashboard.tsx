import { Alert, Anchor, Button, Card, Group, Progress, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { IconNotes, IconSparkles } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useEffect, useMemo, useState } from 'react';
import { Link, useLocation } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { alertDestination } from '../frame/alerts.logic';
import { ServiceText } from '../ui/ServiceText';
import { translate } from '../i18n';
import {
  fetchAlerts,
  fetchAppointments,
  fetchCaseload,
  fetchExam,
  fetchHours,
  fetchReadiness,
  fetchStats,
  fetchTraineeBrief,
  fetchUnsigned,
  homeKeys,
} from './api';
import { alertLabel, clinicianZone, countOrNull, dayIn, firstNameOf, timeGreeting } from './home.logic';
import { HoursAtAGlance } from './HoursAtAGlance';
import { CardSkeleton, HomeHeader, localTime, Metric, PartFailed, ReadinessCard, SectionCard } from './HomeParts';
import {
  caseCount,
  draftCount,
  firstPace,
  furthestGoals,
  hoursGlance,
  hoursThisWeek,
  shortenBrief,
  submissionDue,
  type PaceSummary,
} from './roles.logic';
import { formatCalendarDate } from '../lib/dates';
import { isolate } from '../lib/bidi';

/** Ticks once a second, for the greeting and the clock. */
export function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 1000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

export const WELCOME_BANNER_MS = 6000;

/** The first pace insight under the goals: behind in red, a projection, or plainly unknown. */
export function PaceNote({ pace }: { pace: PaceSummary }) {
  const name = pace.name ? isolate(pace.name) : translate('your hours');
  const figures =
    pace.finish && pace.perDay
      ? translate('Projected finish: {date} · pace: {pace} hrs/day', { date: formatCalendarDate(pace.finish), pace: pace.perDay })
      : null;
  const [title, color, detail] = (() => {
    switch (pace.state) {
      case 'behind':
        return [translate("You're behind on {name}", { name }), 'red', figures];
      case 'on_track':
        return [translate('On track for {name}', { name }), 'teal', figures];
      case 'projected':
        return [translate('At your recent pace for {name}', { name }), undefined, figures];
      case 'met':
        return [translate('Every hour goal reached'), 'teal', null];
      default:
        return [translate('Pace unknown'), 'dimmed', translate('Not enough recent hours to project a finish.')];
    }
  })();
  return (
    <Stack gap={0} data-testid="home-pace" data-state={pace.state}>
      <Text size="sm" fw={600} c={color} style={{ overflowWrap: 'anywhere' }}>
        {title}
      </Text>
      {detail && (
        <Text size="xs" c="dimmed">
          {detail}
        </Text>
      )}
    </Stack>
  );
}

/** A card with nothing to show yet, and the page where that changes. */
function EmptyWithLink({ text, to, link }: { text: string; to: string; link: string }) {
  return (
    <Stack gap={4} align="flex-start">
      <Text size="sm" c="dimmed">
        {text}
      </Text>
      <Anchor component={Link} to={to} size="sm">
        {link}
      </Anchor>
    </Stack>
  );
}

function WelcomeBanner() {
  const location = useLocation();
  const fromOnboarding = (location.state as { onboarded?: boolean } | null)?.onboarded === true;
  const [shown, setShown] = useState(fromOnboarding);
  useEffect(() => {
    if (!shown) return undefined;
    const timer = window.setTimeout(() => setShown(false), WELCOME_BANNER_MS);
    return () => window.clearTimeout(timer);
  }, [shown]);
  if (!shown) return null;
  return (
    <Alert color="teal" variant="light" withCloseButton closeButtonLabel={translate('Dismiss')} onClose={() => setShown(false)}>
      {translate("You're all set. Welcome to your trainee workspace.")}
    </Alert>
  );
}

export function TraineeDashboard() {
  const { therapist } = useAuth();
  const now = useClock();
  const zone = clinicianZone(therapist);
  const today = DateTime.fromJSDate(now).setZone(zone).toISODate() ?? '';
  const stats = useQuery({ queryKey: homeKeys.stats, queryFn: fetchStats, retry: false });
  const unsigned = useQuery({ queryKey: homeKeys.unsigned, queryFn: fetchUnsigned, retry: false });
  const caseload = useQuery({ queryKey: homeKeys.caseload, queryFn: fetchCaseload, retry: false });
  const firstDone = !stats.isPending && !unsigned.isPending && !caseload.isPending;
  const brief = useQuery({ queryKey: homeKeys.brief, queryFn: fetchTraineeBrief, retry: false, enabled: firstDone });
  const appointments = useQuery({ queryKey: homeKeys.appointments, queryFn: fetchAppointments, retry: false, enabled: firstDone });
  const alerts = useQuery({ queryKey: homeKeys.alerts, queryFn: fetchAlerts, retry: false, enabled: firstDone });
  const hours = useQuery({ queryKey: homeKeys.hours(today), queryFn: () => fetchHours(today), retry: false, enabled: firstDone });
  const exam = useQuery({ queryKey: homeKeys.exam, queryFn: fetchExam, retry: false, enabled: firstDone });
  const readiness = useQuery({ queryKey: homeKeys.readiness, queryFn: fetchReadiness, retry: false, enabled: firstDone });

  const todays = useMemo(
    () =>
      (appointments.data ?? [])
        .filter((a) => a.status !== 'cancelled' && dayIn(a.scheduled_start ?? a.start_time, zone) === today)
        .sort((a, b) => String(a.scheduled_start ?? '').localeCompare(String(b.scheduled_start ?? ''))),
    [appointments.data, zone, today],
  );
  const unsignedCount = unsigned.data ? unsigned.data.length : countOrNull(stats.data?.unsignedNotes);
  const openAlerts = (alerts.data ?? []).slice(0, 4);
  const week = hoursThisWeek(hours.data);
  const due = submissionDue(hours.data);
  const goals = furthestGoals(hours.data);
  const pace = firstPace(hours.data);
  const glance = hoursGlance(hours.data);
  const briefText = brief.data?.markdown ? shortenBrief(brief.data.markdown) : '';
  const cases = caseload.data ? caseload.data.length : countOrNull(stats.data?.totalPatients);
  const accuracy = countOrNull(exam.data?.accuracy);
  const waiting = (query: { isPending: boolean; fetchStatus: string }) => query.isPending && query.fetchStatus !== 'idle';
  const pendingFirst = !firstDone;
  const dateLine = new Intl.DateTimeFormat(undefined, {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
    second: '2-digit',
  }).format(now);

  return (
    <Stack gap="lg" p="lg" maw={1200} mx="auto">
      <WelcomeBanner />
      <HomeHeader
        date={dateLine}
        greeting={
          <>
            {timeGreeting(now.getHours())}, <ServiceText>{firstNameOf(therapist)}</ServiceText>
          </>
        }
        line={translate('Your companion workspace for clinical thinking, documentation, and supervision prep.')}
        actions={
          <Button component={Link} to="/t/workspace" leftSection={<IconNotes size={16} />}>
            {translate('New process note')}
          </Button>
        }
      />
      <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Nuvo read')}>
        <Group gap="xs" mb={4}>
          <IconSparkles size={18} />
          <Text fw={700}>{translate('Nuvo read')}</Text>
          <Text size="sm" c="dimmed">
            {translate('Across your trainee workspace')}
          </Text>
        </Group>
        {pendingFirst || waiting(brief) ? (
          <Text size="sm" c="dimmed">
            {translate('Reading the trainee workspace...')}
          </Text>
        ) : briefText ? (
          <Text size="sm">{briefText}</Text>
        ) : (
          <Text size="sm" c="dimmed">
            {translate('Your weekly pulse across cases, drafts, and supervision will appear here once you have activity.')}
          </Text>
        )}
      </Card>
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Metric
          label={translate('This week')}
          value={waiting(hours) || pendingFirst ? '…' : week === null ? null : `${week} ${translate('hrs')}`}
          hint={translate('logged')}
          to="/t/hours"
        />
        <Metric label={translate('Case contexts')} value={pendingFirst ? '…' : cases === null ? null : caseCount(cases)} to="/patients" />
        <Metric
          label={translate('Notes to sign')}
          value={pendingFirst ? '…' : unsignedCount}
          hint={unsignedCount === null ? undefined : unsignedCount > 0 ? translate('review and sign') : translate('all signed')}
          to="/unsigned"
        />
        {due ? (
          <Metric label={translate('Submission due')} value={due.text} color={due.urgent ? 'red.5' : undefined} to="/t/hours" />
        ) : (
          <Metric
            label={translate('Drafts')}
            value={pendingFirst ? '…' : unsigned.data ? draftCount(unsigned.data) : null}
            hint={translate('in progress')}
          />
        )}
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="lg">
        <SectionCard title={translate("Today's schedule")}>
          {pendingFirst || waiting(appointments) ? (
            <CardSkeleton />
          ) : appointments.isError ? (
            <PartFailed message={appointments.error.message} />
          ) : todays.length === 0 ? (
            <EmptyWithLink text={translate('No sessions scheduled today.')} to="/schedule" link={translate('Open the calendar →')} />
          ) : (
            <Stack gap={6}>
              {todays.map((a) => (
                <UnstyledButton key={a.id} component={Link} to={`/t/workspace?patient=${encodeURIComponent(String(a.patient_id ?? ''))}`}>
                  <Group justify="space-between" wrap="nowrap">
                    <Text fw={600} truncate>
                      <ServiceText>{a.display_name || a.patient_name || translate('Client')}</ServiceText>
                    </Text>
                    <Text size="sm" c="dimmed">
                      {localTime(a.scheduled_start ?? a.start_time)}
                    </Text>
                  </Group>
                </UnstyledButton>
              ))}
            </Stack>
          )}
        </SectionCard>
        <SectionCard title={translate('Needs attention')}>
          {pendingFirst || waiting(alerts) ? (
            <CardSkeleton />
          ) : (unsignedCount ?? 0) === 0 && openAlerts.length === 0 && !alerts.isError && unsignedCount !== null ? (
            <Text size="sm" c="dimmed">
              {translate('All clear. Nuvo is watching for risk signals, unsigned notes, and overdue work.')}
            </Text>
          ) : (
            <Stack gap={6}>
              {unsignedCount === null && <PartFailed message={translate('Unsigned notes could not be loaded.')} />}
              {alerts.isError && <PartFailed message={alerts.error.message} />}
              {(unsignedCount ?? 0) > 0 && (
                <Anchor component={Link} to="/unsigned" fw={600} size="sm">
                  {translate('{n} note(s) to sign', { n: unsignedCount ?? 0 })}
                </Anchor>
              )}
              {openAlerts.map((a) => (
                <UnstyledButton key={a.id} component={Link} to={alertDestination(a, false)}>
                  <Text size="sm" fw={600}>
                    <ServiceText>{alertLabel(a)}</ServiceText>
                    {a.client_name ? ' · ' : ''}
                    <ServiceText>{a.client_name}</ServiceText>
                  </Text>
                </UnstyledButton>
              ))}
            </Stack>
          )}
        </SectionCard>
        <SectionCard title={translate('Hours toward licensure')}>
          {pendingFirst || waiting(hours) ? (
            <CardSkeleton />
          ) : hours.isError ? (
            <PartFailed message={hours.error.message} />
          ) : (
            <Stack gap="sm">
              {glance && <HoursAtAGlance glance={glance} />}
              {goals.length === 0 ? (
                <EmptyWithLink
                  text={translate('Log your supervised hours to track progress toward licensure.')}
                  to="/t/hours"
                  link={translate('Start →')}
                />
              ) : (
                goals.map((g) => (
                  <div key={g.id}>
                    <Group justify="space-between">
                      <Text size="sm">{g.name}</Text>
                      <Text size="sm" c="dimmed">
                        {g.logged} / {g.goal}
                      </Text>
                    </Group>
                    <Progress value={g.percent} aria-label={g.name} radius="xl" />
                  </div>
                ))
              )}
              {pace && <PaceNote pace={pace} />}
            </Stack>
          )}
        </SectionCard>
        <SectionCard
          title={translate('Licensing exam prep')}
          action={
            <Anchor component={Link} to="/t/exam-prep" size="sm">
              {translate('Continue →')}
            </Anchor>
          }
        >
          {pendingFirst || waiting(exam) ? (
            <CardSkeleton />
          ) : accuracy !== null ? (
            <Stack gap={6}>
              <Progress value={accuracy} color="teal" radius="xl" aria-label={translate('Accuracy')} />
              <Text size="sm" c="dimmed">
                {translate('{total} practiced · focus: {domain}', {
                  total: countOrNull(exam.data?.total_practiced) ?? 0,
                  domain: exam.data?.weakest_domain || translate('Unknown'),
                })}
              </Text>
            </Stack>
          ) : (
            <Text size="sm" c="dimmed">
              {translate('Practice a few questions a day and Nuvo will track your accuracy by domain here.')}
            </Text>
          )}
        </SectionCard>
        <ReadinessCard record={readiness.data} variant="trainee" checklist="/settings" />
      </SimpleGrid>
    </Stack>
  );
}

export default TraineeDashboard;
