import { Badge, Button, Group, Stack, Tabs, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { translate } from '../../core/i18n';
import { fetchAlerts, outcomeKeys } from './api';
import { type AlertFilter } from './outcomes.logic';
import { ClientProgressTab } from './ClientProgressTab';
import { CaseloadRisk } from './CaseloadRisk';
import { OutcomeAlerts } from './OutcomeAlerts';
import { OutcomesOverview } from './OutcomesOverview';
import { PracticeOverview } from './PracticeOverview';

const TABS = ['overview', 'alerts', 'client', 'practice', 'caseload'] as const;
type Tab = (typeof TABS)[number];

export default function Outcomes() {
  const [params, setParams] = useSearchParams();
  const queryClient = useQueryClient();
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  const requested = params.get('tab');
  const [tab, setTab] = useState<Tab>(() =>
    TABS.includes(requested as Tab) ? (requested as Tab) : params.get('patient') ? 'client' : 'overview',
  );
  const [patientId, setPatientId] = useState<number | null>(() => (params.get('patient') ? Number(params.get('patient')) : null));
  // A link that names a tab or a client while the page is open (an alert, the assistant) is followed.
  const linkedPatient = params.get('patient');
  useEffect(() => {
    if (linkedPatient) setPatientId(Number(linkedPatient));
  }, [linkedPatient]);
  useEffect(() => {
    if (TABS.includes(requested as Tab)) setTab(requested as Tab);
    else if (linkedPatient) setTab('client');
  }, [requested, linkedPatient]);
  const [filter, setFilter] = useState<AlertFilter>('all');
  const [administerFirst, setAdministerFirst] = useState(false);
  const navigate = useNavigate();
  useEffect(() => {
    if (tab === 'overview') void queryClient.invalidateQueries({ queryKey: ['outcomes'] });
    if (tab === 'caseload') void queryClient.invalidateQueries({ queryKey: outcomeKeys.caseload });
  }, [tab, queryClient]);
  const unread = (alerts.data ?? []).filter((a) => !a.is_read);
  const critical = unread.filter((a) => a.severity === 'CRITICAL').length;
  const change = (next: Tab) => {
    setAdministerFirst(false);
    setTab(next);
    setParams((current) => {
      const updated = new URLSearchParams(current);
      updated.set('tab', next);
      return updated;
    });
  };
  return (
    <Stack p="md" gap="md">
      <Group justify="space-between">
        <Stack gap={0}>
          <Title order={2}>{translate('Outcome Tracking')}</Title>
          <Text c="dimmed" size="sm">
            PHQ-9 · GAD-7 · PCL-5 · C-SSRS · {translate('Clinical Progress')}
          </Text>
        </Stack>
        {critical > 0 && (
          <Badge color="red" size="lg">
            {translate('🚨 {n} Critical', { n: critical })}
          </Badge>
        )}
      </Group>
      <Tabs value={tab} onChange={(value) => value && change(value as Tab)} keepMounted={false}>
        <Tabs.List>
          <Tabs.Tab value="overview">{translate('Overview')}</Tabs.Tab>
          <Tabs.Tab value="alerts" rightSection={unread.length > 0 ? <Badge size="xs">{unread.length}</Badge> : null}>
            {translate('Alerts')}
          </Tabs.Tab>
          <Tabs.Tab value="client">{translate('Client Progress')}</Tabs.Tab>
          <Tabs.Tab value="practice">{translate('Practice Overview')}</Tabs.Tab>
          <Tabs.Tab value="caseload">{translate('Caseload Risk')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="overview" pt="md">
          <OutcomesOverview
            openClient={(id) => {
              setPatientId(id);
              change('client');
            }}
          />
        </Tabs.Panel>
        <Tabs.Panel value="alerts" pt="md">
          <OutcomeAlerts filter={filter} setFilter={setFilter} />
        </Tabs.Panel>
        <Tabs.Panel value="client" pt="md">
          <ClientProgressTab patientId={patientId} setPatientId={setPatientId} administerFirst={administerFirst} />
        </Tabs.Panel>
        <Tabs.Panel value="practice" pt="md">
          <PracticeOverview
            administer={(id) => {
              setPatientId(id);
              change('client');
              setAdministerFirst(true);
            }}
            showCritical={() => {
              setFilter('critical');
              change('alerts');
            }}
          />
        </Tabs.Panel>
        <Tabs.Panel value="caseload" pt="md">
          <CaseloadRisk />
        </Tabs.Panel>
      </Tabs>
      {tab === 'client' && patientId !== null && (
        <Button variant="subtle" w="fit-content" onClick={() => navigate(`/patients/${patientId}`)}>
          {translate('Open chart')}
        </Button>
      )}
    </Stack>
  );
}
