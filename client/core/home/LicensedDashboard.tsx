import '@mantine/charts/styles.css';
import { DonutChart } from '@mantine/charts';
import { Alert, Anchor, Button, Group, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { IconCalendarPlus, IconNotes, IconUserPlus } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { Link, useLocation } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { isGroupPractice } from '../auth/roles';
import { alertDestination } from '../frame/alerts.logic';
import { ServiceText } from '../ui/ServiceText';
import { translate } from '../i18n';
import { formatInstant } from '../lib/dates';
import { fetchBirthdays, fetchLicensed, fetchPracticeSetup, homeKeys, type HomeAppointment } from './api';
import {
  alertLabel,
  birthdayWhen,
  clinicianZone,
  countOrNull,
  dollars,
  firstNameOf,
  followUpButtons,
  moreAlertsPath,
  shouldReloadOnFocus,
} from './home.logic';
import { AppointmentRow, CardSkeleton, HomeHeader, localDateTime, Metric, ReadinessCard, SectionCard } from './HomeParts';
import { HomeSlot } from './HomeSlot';
import { PracticeSetupCard } from './PracticeSetupCard';
import { RiskCounts } from '../ui/RiskCounts';
import { translateServiceText } from '../i18n/serviceText';

const chartPath = (a: HomeAppointment) => (a.patient_id ? `/patients/${a.patient_id}` : '/schedule');

/** Reloads the summary when the window regains focus, at most once a minute. */
function useFocusReload(reload: () => void) {
  const last = useRef<number | null>(null);
  useEffect(() => {
    const onFocus = () => {
      const now = Date.now();
      if (!shouldReloadOnFocus(last.current, now)) return;
      last.current = now;
      reload();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [reload]);
}

/** Scrolls to the follow-up queue and rings it once, when the address asks for it and the data is in. */
function useAnchorRing(ready: boolean): boolean {
  const { hash } = useLocation();
  const [ring, setRing] = useState(false);
  const done = useRef(false);
  useEffect(() => {
    if (!ready || done.current || hash !== '#needs-attention') return undefined;
    done.current = true;
    document.getElementById('needs-attention')?.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
    setRing(true);
    const timer = window.setTimeout(() => setRing(false), 2400);
    return () => window.clearTimeout(timer);
  }, [ready, hash]);
  return ring;
}

export function LicensedDashboard() {
  const { therapist } = useAuth();
  const summary = useQuery({ queryKey: homeKeys.licensed, queryFn: fetchLicensed, refetchOnWindowFocus: false, retry: false });
  const birthdays = useQuery({ queryKey: homeKeys.birthdays, queryFn: fetchBirthdays, retry: false });
  const setup = useQuery({
    queryKey: homeKeys.practiceSetup,
    queryFn: fetchPracticeSetup,
    retry: false,
    enabled: isGroupPractice(therapist),
  });
  const { refetch } = summary;
  const [reload] = useState(() => () => void refetch());
  useFocusReload(reload);
  const data = summary.data ?? null;
  const loading = summary.isPending;
  const failed = summary.isError || (!loading && (data === null || typeof data !== 'object' || Object.keys(data).length === 0));
  const ring = useAnchorRing(!loading);

  const today = data?.today_appointments ?? [];
  const needs = data?.needs_attention;
  const alerts = needs?.alerts ?? [];
  const buttons = followUpButtons(needs);
  const more = countOrNull(needs?.more_count) ?? 0;
  const total = countOrNull(needs?.total);
  const revenue = data?.revenue_summary;
  const caseload = data?.caseload_summary;
  const trends = caseload?.assessment_trends;
  const improving = countOrNull(trends?.improving) ?? 0;
  const worsening = countOrNull(trends?.worsening) ?? 0;
  // The clinician's own day, which is the day the summary counts.
  const dateLine = formatInstant(data?.generated_at ?? new Date().toISOString(), {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    timeZone: clinicianZone(therapist),
  });

  return (
    <Stack gap="lg" p="lg" maw={1200} mx="auto">
      {failed && (
        <Alert color="yellow" variant="light" role="status">
          {translate('Some practice data is unavailable right now. Your shortcuts are still ready.')}
        </Alert>
      )}
      <HomeHeader
        date={dateLine}
        greeting={
          <>
            {translate('Good to see you,')} <ServiceText>{firstNameOf(therapist)}</ServiceText>
          </>
        }
        line={translate('Your private-practice command center.')}
        actions={
          <>
            <Button component={Link} to="/schedule?new=1" leftSection={<IconCalendarPlus size={16} />} variant="light">
              {translate('New appointment')}
            </Button>
            <Button component={Link} to="/workspace?new=1" leftSection={<IconNotes size={16} />} variant="light">
              {translate('New note')}
            </Button>
            <Button component={Link} to="/patients?new=1" leftSection={<IconUserPlus size={16} />}>
              {translate('New client')}
            </Button>
          </>
        }
      />
      <PracticeSetupCard setup={setup.data} mobile={false} />
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="lg">
        <SectionCard title={translate("Today's schedule")}>
          {loading ? (
            <CardSkeleton />
          ) : today.length > 0 ? (
            <Stack gap={0}>
              {today.map((a) => (
                <AppointmentRow key={a.id} appointment={a} to={chartPath(a)} name={a.client || translate('Calendar block')} />
              ))}
            </Stack>
          ) : failed ? (
            <Text c="dimmed">{translate("Today's schedule could not be loaded.")}</Text>
          ) : data?.next_appointment ? (
            <Stack gap={4}>
              <Text c="dimmed">{translate('No sessions today. Next up:')}</Text>
              <UnstyledButton component={Link} to={chartPath(data.next_appointment)}>
                <Text fw={600}>
                  <ServiceText>{data.next_appointment.client || translate('Client')}</ServiceText>
                </Text>
                <Text size="sm" c="dimmed">
                  {localDateTime(data.next_appointment.scheduled_start)}
                </Text>
              </UnstyledButton>
            </Stack>
          ) : (
            <Text c="dimmed">{translate('No upcoming appointments. Use Schedule to book your first session.')}</Text>
          )}
        </SectionCard>

        <div
          id="needs-attention"
          style={{ borderRadius: 16, outline: ring ? '3px solid var(--mantine-color-nuvo-4)' : undefined, transition: 'outline 0.3s' }}
        >
          <SectionCard title={translate('Follow-up queue')}>
            {loading ? (
              <CardSkeleton lines={4} />
            ) : failed ? (
              <Text c="dimmed">
                {translate('The follow-up queue could not be loaded. Nothing here means nothing is known, not all clear.')}
              </Text>
            ) : total === 0 ? (
              <Text c="dimmed">{translate('All clear. Nuvo is watching for overdue assessments, risk spikes, and unsigned notes.')}</Text>
            ) : (
              <Stack gap="xs">
                {buttons.map((b) => (
                  <Button
                    key={b.path}
                    component={Link}
                    to={b.path}
                    variant="light"
                    justify="space-between"
                    rightSection={<strong>{b.count}</strong>}
                  >
                    {translate(b.label)}
                  </Button>
                ))}
                {alerts.map((a) => (
                  <UnstyledButton
                    key={a.id}
                    component={Link}
                    to={alertDestination({ ...a, alert_type: a.alert_type ?? a.type }, false)}
                    py={4}
                  >
                    <Text fw={600} size="sm">
                      <ServiceText>{alertLabel(a)}</ServiceText>
                      {a.client ? ' · ' : ''}
                      <ServiceText>{a.client}</ServiceText>
                    </Text>
                    {a.description && (
                      <Text size="sm" c="dimmed" lineClamp={2}>
                        <ServiceText>{translateServiceText(a.description)}</ServiceText>
                      </Text>
                    )}
                  </UnstyledButton>
                ))}
                {more > 0 && (
                  <Anchor component={Link} to={moreAlertsPath(alerts)} size="sm" fw={600}>
                    {translate('+{n} more →', { n: more })}
                  </Anchor>
                )}
              </Stack>
            )}
          </SectionCard>
        </div>

        <SectionCard title={translate('Revenue snapshot')}>
          {loading ? (
            <CardSkeleton />
          ) : revenue?.has_invoices ? (
            <Stack gap="xs">
              <Text size="xs" c="dimmed">
                {translate('This month')}
              </Text>
              <SimpleGrid cols={3}>
                <Metric label={translate('Invoiced')} value={dollars(revenue.invoiced_dollars)} />
                <Metric label={translate('Paid')} value={dollars(revenue.paid_dollars)} />
                <Metric label={translate('Outstanding')} value={dollars(revenue.outstanding_dollars)} />
              </SimpleGrid>
              {(countOrNull(revenue.past_due_count) ?? 0) > 0 && (
                <Text c="red.4" size="sm" fw={600}>
                  {translate('{amount} past due', { amount: dollars(revenue.past_due_dollars) ?? '' })}
                </Text>
              )}
            </Stack>
          ) : failed ? (
            <Text c="dimmed">{translate('Revenue could not be loaded.')}</Text>
          ) : (
            <Stack gap="xs" align="flex-start">
              <Text fw={600}>{translate('Connect billing to see revenue')}</Text>
              <Text size="sm" c="dimmed">
                {translate('Create your first invoice from a session to track invoiced, paid, and outstanding amounts here.')}
              </Text>
              <Button component={Link} to="/billing" variant="light" size="xs">
                {translate('Set up billing')}
              </Button>
            </Stack>
          )}
        </SectionCard>

        <SectionCard title={translate('Caseload at a glance')}>
          {loading ? (
            <CardSkeleton />
          ) : (
            // On a narrow window the chart goes below the figures rather than squeezing them.
            <Group align="center" gap="lg">
              <Stack gap="xs" style={{ flex: '1 1 220px' }}>
                <SimpleGrid cols={2}>
                  <Metric label={translate('Active clients')} value={failed ? null : countOrNull(caseload?.active_clients)} />
                  <Metric label={translate('Sessions this week')} value={failed ? null : countOrNull(caseload?.sessions_this_week)} />
                </SimpleGrid>
                {!failed && (
                  <Text size="sm" c="dimmed">
                    {translate('{n} assessments this month', { n: countOrNull(trends?.this_month) ?? 0 })}
                    {improving > 0 && ` · ${translate('{n} improving', { n: improving })}`}
                    {worsening > 0 && ` · ${translate('{n} worsening', { n: worsening })}`}
                  </Text>
                )}
                {!failed && <RiskCounts counts={caseload?.current_risk_counts} />}
              </Stack>
              {improving + worsening > 0 && (
                <DonutChart
                  size={96}
                  thickness={14}
                  withTooltip={false}
                  aria-label={translate('Assessment trends')}
                  data={[
                    { name: translate('Improving'), value: improving, color: 'teal.5' },
                    { name: translate('Worsening'), value: worsening, color: 'pink.5' },
                  ]}
                />
              )}
            </Group>
          )}
        </SectionCard>

        <ReadinessCard record={data?.readiness} variant="licensed" checklist="/settings" />
        <ReadinessCard record={data?.profile_completeness} variant="profile" checklist="/settings#practice" />
        <HomeSlot name="activity" />
      </SimpleGrid>
      {(birthdays.data?.length ?? 0) > 0 && (
        <SectionCard title={translate('Upcoming birthdays')}>
          <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }}>
            {birthdays.data?.slice(0, 6).map((b) => (
              <UnstyledButton key={b.id} component={Link} to={`/patients/${b.id}`}>
                <Text fw={600}>
                  <ServiceText>{b.display_name}</ServiceText>
                </Text>
                <Text size="sm" c="dimmed">
                  {translate('turns {age} · ', { age: b.turning_age ?? '' })}
                  {birthdayWhen(b.days_until ?? 0)}
                </Text>
              </UnstyledButton>
            ))}
          </SimpleGrid>
        </SectionCard>
      )}
    </Stack>
  );
}

export default LicensedDashboard;
