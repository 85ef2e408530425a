import '@mantine/charts/styles.css';
import { BarChart } from '@mantine/charts';
import { Anchor, Badge, Box, Button, Group, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { IconCalendar, IconClockPlus, IconNotes } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { DateTime } from 'luxon';
import { Link } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { alertDestination } from '../frame/alerts.logic';
import { formatHours } from '../lib/format';
import { ServiceText } from '../ui/ServiceText';
import { phrase, translate } from '../i18n';
import { formatCalendarDate } from '../lib/dates';
import { fetchAlerts, fetchAssociate, fetchCaseload, fetchHours, fetchStats, fetchUnsigned, homeKeys } from './api';
import { alertLabel, clinicianZone, countOrNull, firstNameOf, type HomeAlert } from './home.logic';
import { HoursAtAGlance } from './HoursAtAGlance';
import { AppointmentRow, CardSkeleton, HomeHeader, Metric, PartFailed, ReadinessCard, SectionCard } from './HomeParts';
import { focusChips, hoursGlance, noteCounters, riskAlerts } from './roles.logic';
import { RiskCounts } from '../ui/RiskCounts';

const APPS: { slug: string; name: string; why: string }[] = [
  { slug: 'genogram', name: phrase('Genogram'), why: phrase('Map family patterns before case consultation.') },
  { slug: 'ecomap', name: phrase('Ecomap'), why: phrase('See supports and stressors around a client at a glance.') },
  { slug: 'safety-plan', name: phrase('Safety plan'), why: phrase('Build a collaborative plan when risk comes up in session.') },
  { slug: 'canvas', name: phrase('Clinical canvas'), why: phrase('Sketch a case formulation to bring to supervision.') },
];

/** A labelled count; an unknown one says so. */
function Count({ label, value }: { label: string; value: number | null }) {
  return (
    <Group justify="space-between" wrap="nowrap">
      <Text size="sm">{label}</Text>
      <Text size="sm" fw={700} c={value === null ? 'dimmed' : undefined}>
        {value === null ? translate('Unknown') : value}
      </Text>
    </Group>
  );
}

function Loading({ busy, failed, children }: { busy: boolean; failed?: string | null; children: ReactNode }) {
  if (busy) return <CardSkeleton />;
  return (
    <Stack gap={6}>
      {failed && <PartFailed message={failed} />}
      {children}
    </Stack>
  );
}

export function AssociateDashboard() {
  const { therapist } = useAuth();
  const summary = useQuery({ queryKey: homeKeys.associate, queryFn: fetchAssociate, retry: false });
  const stats = useQuery({ queryKey: homeKeys.stats, queryFn: fetchStats, retry: false });
  const unsigned = useQuery({ queryKey: homeKeys.unsigned, queryFn: fetchUnsigned, retry: false });
  const caseload = useQuery({ queryKey: homeKeys.caseload, queryFn: fetchCaseload, retry: false });
  const alerts = useQuery({ queryKey: homeKeys.alerts, queryFn: fetchAlerts, retry: false });
  const day = DateTime.now().setZone(clinicianZone(therapist)).toISODate() ?? '';
  const hours = useQuery({ queryKey: homeKeys.hours(day), queryFn: () => fetchHours(day), retry: false });
  const glance = hoursGlance(hours.data);

  const s = summary.data ?? null;
  const notes = noteCounters(s?.notes ?? null, unsigned.data ?? null);
  const readiness = s?.readiness;
  const chips = focusChips(readiness?.dashboard_focus);
  const firstClient = caseload.data?.[0]?.id;
  const openAlerts = alerts.data ?? null;
  const riskItems: HomeAlert[] = s?.risk?.items ?? (openAlerts ? riskAlerts(openAlerts) : []);
  const risk = s?.risk;
  const outcomes = s?.outcomes;
  const portal = s?.portal;
  const ledger = readiness?.licensure_ledger;
  const summaryFailed = summary.isError
    ? translate('Part of this page could not load: {message}', { message: summary.error.message })
    : null;

  const clients = countOrNull(stats.data?.totalPatients) ?? (caseload.data ? caseload.data.length : null);
  const today = countOrNull(s?.today?.count) ?? countOrNull(stats.data?.appointmentsToday);
  const alertCount = countOrNull(risk?.active_alerts) ?? (openAlerts ? openAlerts.length : null);
  const upcoming = s?.today?.upcoming ?? [];
  const worsening = countOrNull(risk?.worsening) ?? 0;

  return (
    <Stack gap="lg" p="lg" maw={1200} mx="auto">
      <HomeHeader
        date={translate('Associate Mode')}
        greeting={
          <>
            {translate('Good to see you,')} <ServiceText>{firstNameOf(therapist)}</ServiceText>
          </>
        }
        line={translate(
          'The countdown to your license, with your caseload around it: hours, supervision records, documentation quality, portal workflows, and outcomes.',
        )}
        actions={
          <>
            <Button component={Link} to="/workspace" leftSection={<IconNotes size={16} />}>
              {translate('Start note')}
            </Button>
            <Button component={Link} to="/a/hours" variant="light" leftSection={<IconClockPlus size={16} />}>
              {translate('Log hours')}
            </Button>
            <Button component={Link} to="/schedule" variant="light" leftSection={<IconCalendar size={16} />}>
              {translate('Open schedule')}
            </Button>
          </>
        }
      />
      {(readiness?.associate_practice_setting || chips.length > 0) && (
        <Group gap="xs">
          {readiness?.associate_practice_setting && (
            <Badge variant="outline" size="lg">
              {translate(readiness.associate_practice_setting)}
            </Badge>
          )}
          {chips.length > 0 && (
            <Text size="sm" c="dimmed">
              {translate('Your focus')}
            </Text>
          )}
          {chips.map((chip) =>
            chip.path ? (
              <Badge key={chip.name} component={Link} to={chip.path} variant="light" style={{ cursor: 'pointer' }}>
                {translate(chip.name)}
              </Badge>
            ) : (
              <Badge key={chip.name} variant="light" color="gray">
                {translate(chip.name)}
              </Badge>
            ),
          )}
        </Group>
      )}
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Metric label={translate('Clients')} value={stats.isPending && caseload.isPending ? '…' : clients} to="/patients" />
        <Metric label={translate('Today')} value={summary.isPending && stats.isPending ? '…' : today} to="/schedule" />
        <Metric label={translate('Unsigned')} value={summary.isPending && unsigned.isPending ? '…' : notes.unsigned} to="/unsigned" />
        <Metric
          label={translate('Alerts')}
          value={summary.isPending && alerts.isPending ? '…' : alertCount}
          color={alertCount ? 'pink.4' : undefined}
        />
      </SimpleGrid>

      <SimpleGrid cols={{ base: 1, md: 2, lg: 3 }} spacing="lg">
        <SectionCard title={translate('Today')}>
          <Loading busy={summary.isPending} failed={summaryFailed}>
            {upcoming.length > 0 ? (
              <>
                <Text size="sm" c="dimmed">
                  {translate('Sessions on deck')}
                </Text>
                {upcoming.map((a) => (
                  <AppointmentRow
                    key={a.id}
                    appointment={a}
                    to={a.patient_id ? `/patients/${a.patient_id}` : '/schedule'}
                    name={a.client || translate('Client')}
                  />
                ))}
              </>
            ) : (
              <Text size="sm" c="dimmed">
                {translate('No sessions found for today. Use Schedule to add sessions or Workspace to keep notes moving.')}
              </Text>
            )}
            <Group gap="xs" mt="xs">
              <Button component={Link} to="/workspace" size="xs" variant="light">
                {translate('Start note')}
              </Button>
              <Button component={Link} to="/briefs" size="xs" variant="subtle">
                {translate('Research synthesis')}
              </Button>
            </Group>
          </Loading>
        </SectionCard>

        <SectionCard title={translate('Notes')}>
          <Loading busy={summary.isPending && unsigned.isPending}>
            <Count label={translate('Drafts')} value={notes.drafts} />
            <Count label={translate('Unsigned')} value={notes.unsigned} />
            <Count label={translate('Review')} value={notes.review} />
            <Count label={translate('Risk check')} value={notes.riskCheck} />
            <Text size="sm" c="dimmed">
              {translate('Documentation confidence:')}{' '}
              {notes.documentationScore === null ? translate('Unknown') : `${notes.documentationScore}%`}
            </Text>
            {(notes.copied ?? 0) > 0 && (
              <Text size="sm" c="dimmed">
                {translate('{n} note(s) already copied to an EHR workflow.', { n: notes.copied ?? 0 })}
              </Text>
            )}
          </Loading>
        </SectionCard>

        <SectionCard title={translate('Risk')}>
          <Loading busy={summary.isPending && alerts.isPending}>
            {riskItems.length === 0 && (alertCount ?? 0) === 0 && !summary.isError ? (
              <Text size="sm" c="dimmed">
                {translate('No active alerts. Keep an eye on overdue assessments, no-shows, check-ins, and treatment-plan reviews.')}
              </Text>
            ) : (
              riskItems.slice(0, 4).map((a) => (
                <UnstyledButton key={a.id} component={Link} to={alertDestination({ ...a, alert_type: a.alert_type ?? a.type }, false)}>
                  <Text size="sm" fw={600}>
                    <ServiceText>{alertLabel(a)}</ServiceText>
                    {(a.client ?? a.client_name) ? ' · ' : ''}
                    <ServiceText>{a.client ?? a.client_name}</ServiceText>
                  </Text>
                </UnstyledButton>
              ))
            )}
            <RiskCounts counts={risk?.current_risk_counts} />
            <Count label={translate('No-shows')} value={countOrNull(risk?.no_shows)} />
            <Count label={translate('Follow-ups')} value={countOrNull(risk?.overdue_followups)} />
            <Count label={translate('Plan reviews')} value={countOrNull(risk?.treatment_plan_reviews)} />
            <Count label={translate('Requests')} value={countOrNull(risk?.appointment_requests)} />
            {worsening > 0 && (
              <Text size="sm" c="pink.4" fw={600}>
                {translate('{n} worsening outcome or risk signal(s) to review.', { n: worsening })}
              </Text>
            )}
          </Loading>
        </SectionCard>

        <SectionCard title={translate('Portal')}>
          <Loading busy={summary.isPending}>
            <Count label={translate('Pending')} value={countOrNull(portal?.pending_invites)} />
            <Count label={translate('Claimed')} value={countOrNull(portal?.claimed_portals)} />
            <Count label={translate('Messages')} value={countOrNull(portal?.unread_messages)} />
            <Count label={translate('Requests')} value={countOrNull(portal?.appointment_requests)} />
            <Count label={translate('Pending assessments')} value={countOrNull(portal?.pending_assessments)} />
            <Count label={translate('Incomplete homework')} value={countOrNull(portal?.incomplete_homework)} />
          </Loading>
        </SectionCard>

        <SectionCard title={translate('Outcomes')}>
          <Loading busy={summary.isPending}>
            <Count label={translate('Overdue')} value={countOrNull(outcomes?.overdue_assessments)} />
            <Count label={translate('Improving')} value={countOrNull(outcomes?.improving)} />
            <Count label={translate('Worsening')} value={countOrNull(outcomes?.worsening)} />
            <Text size="sm" c="dimmed">
              {translate('MBC adherence:')}{' '}
              {countOrNull(outcomes?.adherence) === null
                ? translate('Unknown')
                : translate('{n}% from {m} assigned in the last 30 days', {
                    n: outcomes?.adherence ?? 0,
                    m: outcomes?.assigned_assessments_30d ?? 0,
                  })}
            </Text>
          </Loading>
        </SectionCard>

        <SectionCard title={translate('Apps')}>
          <Text size="sm" c="dimmed" mb={4}>
            {translate('Recommended global tools')}
          </Text>
          <Stack gap={6}>
            {APPS.map((app) => (
              <UnstyledButton
                key={app.slug}
                component={Link}
                to={firstClient ? `/patients/${firstClient}/${app.slug}` : `/apps/${app.slug}`}
              >
                <Text size="sm" fw={600}>
                  {translate(app.name)}
                </Text>
                <Text size="xs" c="dimmed">
                  {translate(app.why)}
                </Text>
              </UnstyledButton>
            ))}
          </Stack>
        </SectionCard>
      </SimpleGrid>

      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="lg">
        <SectionCard
          title={translate('Licensure Ledger')}
          action={
            <Group gap="xs">
              <Button component={Link} to="/a/hours" size="xs" variant="light">
                {translate('Open Hours')}
              </Button>
              <Button component={Link} to="/a/exam-prep" size="xs" variant="subtle">
                {translate('Exam Prep')}
              </Button>
            </Group>
          }
        >
          <Loading busy={summary.isPending}>
            {ledger ? (
              <>
                <Text size="sm">
                  {translate('{n} hours logged in all, {w} this week.', {
                    n: formatHours(ledger.total_logged ?? 0),
                    w: formatHours(ledger.this_week ?? 0),
                  })}
                </Text>
                {(ledger.goals?.length ?? 0) > 0 ? (
                  <BarChart
                    h={60 + (ledger.goals?.length ?? 0) * 44}
                    orientation="vertical"
                    yAxisProps={{ width: 170 }}
                    data={(ledger.goals ?? []).map((g) => ({
                      category: g.category,
                      [translate('Logged')]: g.logged,
                      [translate('Goal')]: g.goal,
                    }))}
                    dataKey="category"
                    series={[
                      { name: translate('Logged'), color: 'nuvo.5' },
                      { name: translate('Goal'), color: 'gray.6' },
                    ]}
                    tickLine="none"
                    gridAxis="x"
                    valueFormatter={formatHours}
                  />
                ) : (
                  <Text size="sm" c="dimmed">
                    {translate('Set licensure goals in your hours log to see the countdown here.')}
                  </Text>
                )}
              </>
            ) : (
              <Text size="sm" c="dimmed">
                {translate('The hours ledger could not be loaded.')}
              </Text>
            )}
          </Loading>
          <Box mt="md">
            <Loading busy={hours.isPending} failed={hours.isError ? hours.error.message : null}>
              {glance && <HoursAtAGlance glance={glance} />}
            </Loading>
          </Box>
        </SectionCard>
        <Stack gap="lg">
          <ReadinessCard
            record={readiness?.checklist ?? (readiness ? { score: readiness.score } : null)}
            variant="associate"
            checklist="/settings"
          />
          <SectionCard title={translate('Practice Readiness')}>
            <Loading busy={summary.isPending}>
              <Group justify="space-between" wrap="nowrap">
                <Text size="sm">{translate('Documentation confidence')}</Text>
                <Text size="sm" fw={700} c={countOrNull(readiness?.documentation_confidence) === null ? 'dimmed' : undefined}>
                  {countOrNull(readiness?.documentation_confidence) === null
                    ? translate('Unknown')
                    : `${readiness?.documentation_confidence}%`}
                </Text>
              </Group>
              <Group justify="space-between">
                <Text size="sm">{translate('Billing policy')}</Text>
                {readiness?.billing_policy_prepared ? (
                  <Badge color="teal">{translate('Prepared')}</Badge>
                ) : (
                  <Anchor component={Link} to="/billing" size="sm">
                    {translate('Prepare policies')}
                  </Anchor>
                )}
              </Group>
              <Group justify="space-between">
                <Text size="sm">{translate('Reports and exports')}</Text>
                <Badge color={readiness?.reports_export_ready ? 'teal' : 'gray'} variant="light">
                  {readiness?.reports_export_ready ? translate('Ready') : translate('Not yet')}
                </Badge>
              </Group>
            </Loading>
          </SectionCard>
        </Stack>
      </SimpleGrid>

      <SectionCard title={translate('Recent note pipeline')}>
        {unsigned.isPending ? (
          <CardSkeleton />
        ) : unsigned.isError ? (
          <PartFailed message={unsigned.error.message} />
        ) : (unsigned.data ?? []).length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('Every note is signed.')}
          </Text>
        ) : (
          <Stack gap={6}>
            {(unsigned.data ?? []).slice(0, 8).map((n) => (
              <UnstyledButton key={n.id} component={Link} to={`/patients/${n.patient_id}/sessions/${n.id}`}>
                <Group justify="space-between" wrap="nowrap">
                  <Text size="sm" fw={600} truncate>
                    <ServiceText>{n.display_name || n.client_id || translate('Client')}</ServiceText>
                    {n.session_date ? ` · ${formatCalendarDate(n.session_date)}` : ''}
                  </Text>
                  <Text size="xs" c="dimmed">
                    <ServiceText>{n.trainee_status || translate('Documentation in progress')}</ServiceText>
                  </Text>
                </Group>
              </UnstyledButton>
            ))}
          </Stack>
        )}
      </SectionCard>
    </Stack>
  );
}

export default AssociateDashboard;
