import { Alert, Button, Center, CloseButton, Group, Loader, Stack, Tabs, Text } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { phrase, translate } from '../../core/i18n';
import { displayName } from '../../core/lib/displayName';
import { isSample } from '../patients';
import { chartKeys, fetchCaseIntelligence, fetchChart, fetchChartHeader, promoteSample, type ChartData } from './api';
import { initialTab, linkedTab, TAB_LABELS, visibleTabs, type ChartTab } from './chart.logic';
import { ChartHeader } from './ChartHeader';
import { LettersTab } from './LettersTab';
import { OverviewTab } from './OverviewTab';
import { ProfileEditor } from './ProfileEditor';
import { ChartSlot } from './slots';
import { UnitMembers } from './UnitMembers';

export const FOCUS_SCROLL_DELAY_MS = 150;

function NotFound() {
  return (
    <Center py={80}>
      <Stack align="center" gap="sm">
        <Text fw={600} size="lg">
          {translate('Client not found.')}
        </Text>
        <Button component={Link} to="/patients" variant="light">
          {translate('Back to Clients')}
        </Button>
      </Stack>
    </Center>
  );
}

function Chart({ id }: { id: number }) {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const [tab, setTab] = useState<ChartTab>(() => initialTab(params));
  // A link to another tab of the chart already open (an alert, the assistant) switches to it.
  const linked = linkedTab(params);
  useEffect(() => {
    if (linked) setTab(linked);
  }, [linked]);
  const [editing, setEditing] = useState(false);
  const [videoOpen, setVideoOpen] = useState(false);
  // A phone holds the document panels together under the short "Docs".
  const phone = useMediaQuery('(max-width: 48em)');

  const chart = useQuery({ queryKey: chartKeys.chart(id), queryFn: ({ signal }) => fetchChart(id, signal), retry: false });
  const header = useQuery({ queryKey: chartKeys.header(id), queryFn: ({ signal }) => fetchChartHeader(id, signal), retry: false });
  const intelligence = useQuery({
    queryKey: chartKeys.intelligence(id),
    queryFn: ({ signal }) => fetchCaseIntelligence(id, signal),
    retry: false,
  });
  const promote = useMutation({
    mutationFn: () => promoteSample(id),
    onSuccess: (record) => {
      queryClient.setQueryData<ChartData>(chartKeys.chart(id), (old) => (old ? { ...old, record } : old));
      void queryClient.invalidateQueries({ queryKey: ['patients', 'list'] });
    },
  });

  const loaded = chart.isSuccess;
  useEffect(() => {
    if (!loaded || params.get('focus') !== 'assessments') return;
    const timer = setTimeout(
      () => document.getElementById('assessments')?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
      FOCUS_SCROLL_DELAY_MS,
    );
    return () => clearTimeout(timer);
    // Only on arrival: later changes of the address are the page's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded]);

  if (chart.isPending) {
    return (
      <Center py={80}>
        <Loader aria-label={translate('Loading chart')} />
      </Center>
    );
  }
  if (chart.isError) return <NotFound />;

  const { record, sessions } = chart.data;
  const tabs = visibleTabs(therapist?.credential_type);
  const activeTab = tabs.includes(tab) ? tab : 'overview';
  const added = params.get('added') === '1';
  const sessionActive = params.get('session_active');
  const checkedIn = !sessionActive ? params.get('checkedInAppt') : null;
  const dropParam = (name: string) => {
    const next = new URLSearchParams(params);
    next.delete(name);
    setParams(next, { replace: true });
  };
  const chooseTab = (value: string | null) => {
    if (!value) return;
    setTab(value as ChartTab);
    const next = new URLSearchParams(params);
    next.delete('focus');
    if (value === 'overview') next.delete('tab');
    else next.set('tab', value);
    setParams(next, { replace: true });
  };
  const panel = { patient: record, sessions };
  const showPortalInvite = therapist?.credential_type === 'licensed' || therapist?.credential_type === 'associate';

  return (
    <Stack gap="md" maw={1280} mx="auto" w="100%">
      {showPortalInvite && <ChartSlot name="portal-invite" {...panel} />}

      {isSample(record) && (
        <Alert color="yellow" variant="light" data-testid="sample-banner">
          <Group justify="space-between">
            <Text size="sm">{translate('This is a sample case.')}</Text>
            <Button size="xs" variant="light" color="yellow" loading={promote.isPending} onClick={() => promote.mutate()}>
              {translate('Convert to real case')}
            </Button>
          </Group>
          {promote.error && (
            <Text size="sm" c="red" mt={4} role="alert">
              {promote.error.message}
            </Text>
          )}
        </Alert>
      )}
      {added && (
        <Alert color="teal" variant="light" role="status" data-testid="added-banner">
          <Group justify="space-between" wrap="nowrap">
            <Text size="sm" fw={600}>
              {translate('{name} was added to your caseload.', { name: displayName(record) })}
            </Text>
            <CloseButton aria-label={translate('Close')} onClick={() => dropParam('added')} />
          </Group>
        </Alert>
      )}
      {sessionActive && (
        <Alert color="teal" variant="light">
          <Group justify="space-between" wrap="nowrap">
            <Text size="sm" fw={600}>
              {translate('Session in progress')}
            </Text>
            <Group gap="xs" wrap="nowrap">
              <Button size="xs" component={Link} to={`/patients/${record.id}/sessions/new`}>
                {translate('Write Note')}
              </Button>
              <CloseButton aria-label={translate('Close')} onClick={() => dropParam('session_active')} />
            </Group>
          </Group>
        </Alert>
      )}
      {checkedIn && (
        <Alert color="teal" variant="light">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <div>
              <Text size="sm" fw={600}>
                {translate('Client checked in, session in progress')}
              </Text>
              <Text size="sm">
                {translate('When you sign the note, the appointment will be marked completed automatically and counted toward your Hours.')}
              </Text>
            </div>
            <CloseButton aria-label={translate('Close')} onClick={() => dropParam('checkedInAppt')} />
          </Group>
        </Alert>
      )}

      <ChartHeader record={record} header={header.data} intelligence={intelligence.data} />
      <UnitMembers record={record} />
      <ChartSlot name="telehealth" {...panel} onStartVideo={() => setVideoOpen(true)} />
      {videoOpen && <ChartSlot name="video-call" unbuiltTitle={phrase('Video call')} {...panel} />}

      <Tabs value={activeTab} onChange={chooseTab} keepMounted={false}>
        <Tabs.List>
          {tabs.map((name) => (
            <Tabs.Tab key={name} value={name}>
              {name === 'documents' && phone ? translate('Docs') : translate(TAB_LABELS[name])}
            </Tabs.Tab>
          ))}
        </Tabs.List>
        <Tabs.Panel value="overview" pt="md">
          <OverviewTab record={record} sessions={sessions} onOpenSessions={() => chooseTab('sessions')} />
        </Tabs.Panel>
        <Tabs.Panel value="timeline" pt="md">
          <ChartSlot name="timeline" unbuiltTitle={phrase('Timeline')} {...panel} />
        </Tabs.Panel>
        <Tabs.Panel value="sessions" pt="md">
          <ChartSlot name="sessions" {...panel} intelligence={intelligence.data} />
        </Tabs.Panel>
        <Tabs.Panel value="plan" pt="md">
          <ChartSlot name="plan" unbuiltTitle={phrase('Treatment plan')} {...panel} />
        </Tabs.Panel>
        <Tabs.Panel value="safety" pt="md">
          <ChartSlot name="safety" unbuiltTitle={phrase('Safety')} {...panel} />
        </Tabs.Panel>
        <Tabs.Panel value="tasks" pt="md">
          <ChartSlot name="tasks" unbuiltTitle={phrase('Tasks')} {...panel} />
          <ChartSlot name="waitlist" {...panel} />
        </Tabs.Panel>
        {tabs.includes('supervision') && (
          <Tabs.Panel value="supervision" pt="md">
            <ChartSlot name="supervision" {...panel} />
          </Tabs.Panel>
        )}
        <Tabs.Panel value="documents" pt="md">
          <Stack gap="md">
            <Group gap="xs">
              <Button variant="default" onClick={() => setEditing(true)}>
                {translate('Edit details')}
              </Button>
              <ChartSlot name="export-notes" {...panel} />
              <Button variant="default" component={Link} to={`/patients/${record.id}/genogram`}>
                {translate('Family Map')}
              </Button>
              <Button variant="default" component={Link} to={`/patients/${record.id}/canvas`}>
                {translate('Canvas')}
              </Button>
            </Group>
            {(
              [
                'intake-sources',
                'consent-clarity',
                'document-vault',
                'consents-signatures',
                'forms-signatures',
                'contacts-roi',
                'linked-charts',
                'checklists',
                'record-export',
              ] as const
            ).map((name) => (
              <ChartSlot key={name} name={name} {...panel} />
            ))}
          </Stack>
        </Tabs.Panel>
        <Tabs.Panel value="letters" pt="md">
          <LettersTab patientId={record.id} />
        </Tabs.Panel>
      </Tabs>
      <ProfileEditor record={record} opened={editing} onClose={() => setEditing(false)} />
    </Stack>
  );
}

/** The client chart, "/patients/:id". */
export function PatientDetail() {
  const { id } = useParams();
  const numeric = Number(id);
  if (!id || !/^\d+$/.test(id) || !Number.isSafeInteger(numeric) || numeric <= 0) return <NotFound />;
  // A fresh chart per client, so no state (tab, overview attempt) carries from one to the next.
  return <Chart key={numeric} id={numeric} />;
}

export default PatientDetail;
