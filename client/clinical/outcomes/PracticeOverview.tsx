import { Alert, Button, Card, Group, Loader, Progress, SimpleGrid, Stack, Table, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { fetchPatients, patientKeys } from '../patients';
import { fetchAdherence, fetchAlerts, fetchPractice, outcomeKeys } from './api';
import { nonResponderLine } from './outcomes.logic';
import { DigestPreviewCard } from './DigestPreviewCard';
import { Tile } from './outcomesShared';

/** The practice's measurement figures and who needs a measure next. */
export function PracticeOverview({ showCritical, administer }: { showCritical: () => void; administer: (patientId: number) => void }) {
  const practice = useQuery({ queryKey: outcomeKeys.practice, queryFn: fetchPractice });
  const patients = useQuery({ queryKey: patientKeys.list('active', ''), queryFn: ({ signal }) => fetchPatients('active', '', signal) });
  const [noPatients, setNoPatients] = useState(false);
  const adherence = useQuery({ queryKey: outcomeKeys.adherence, queryFn: fetchAdherence });
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  if (practice.isPending) return <Loader />;
  if (practice.isError)
    return (
      <Alert color="red" title={translate('Practice overview could not load')}>
        {practice.error.message}
      </Alert>
    );
  const stats = practice.data;
  const unread = (alerts.data ?? []).filter((a) => !a.is_read).length;
  const rate = adherence.data?.adherence_rate ?? null;
  const rateColor = rate === null ? undefined : rate >= 70 ? 'teal' : rate >= 40 ? 'orange' : 'red';
  const rows: [string, string][] = [
    ['Minimal', phrase('Minimal (0-4)')],
    ['Mild', phrase('Mild (5-9)')],
    ['Moderate', phrase('Moderate (10-14)')],
    ['Moderately Severe', phrase('Moderately Severe (15-19)')],
    ['Severe', phrase('Severe (20-27)')],
  ];
  return (
    <Stack>
      <Group justify="flex-end" gap="sm">
        {noPatients && (
          <Text size="sm" c="dimmed">
            {translate('Add patients first')}
          </Text>
        )}
        <Button
          loading={patients.isPending}
          onClick={() => {
            const first = patients.data?.[0];
            if (first) administer(first.id);
            else setNoPatients(true);
          }}
        >
          {translate('Administer Assessment')}
        </Button>
      </Group>
      {stats.criticalAlerts > 0 && (
        <Alert
          color="red"
          title={
            stats.criticalAlerts === 1
              ? translate('{n} Critical Alert Requires Attention', { n: 1 })
              : translate('{n} Critical Alerts Require Attention', { n: stats.criticalAlerts })
          }
        >
          <Group justify="space-between">
            <Text size="sm">{translate('Suicide risk flags are present. Review immediately.')}</Text>
            <Button size="xs" color="red" onClick={showCritical}>
              {translate('View Critical Alerts')}
            </Button>
          </Group>
        </Alert>
      )}
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Tile label={translate('Total Assessments')} value={stats.totalAssessments} />
        <Tile label={translate('Clients Tracked')} value={stats.activeClients} />
        <Tile label={translate('Improvements')} value={stats.improvements} />
        <Tile
          label={translate('Unread Alerts')}
          value={stats.criticalAlerts > 0 ? `🚨 ${unread}` : unread}
          color={stats.criticalAlerts > 0 ? 'red' : undefined}
        />
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 4 }}>
        <Tile
          label={translate('MBC Adherence')}
          value={rate === null ? '—' : `${rate}%`}
          color={rateColor}
          hint={
            adherence.data && adherence.data.total_sessions > 0
              ? translate('{n} of {m} sessions have assessments', { n: adherence.data.sessions_with_mbc, m: adherence.data.total_sessions })
              : translate('No completed sessions yet')
          }
        />
        <Tile
          label={translate('Remission Rate')}
          value={stats.remissionRate === null ? '—' : `${stats.remissionRate}%`}
          hint={translate('Patients achieving PHQ-9 ≤ 9 from baseline ≥ 10')}
        />
        <Tile
          label={translate('Avg Sessions to Remission')}
          value={stats.avgSessionsToRemission === null ? translate('Insufficient data') : stats.avgSessionsToRemission}
          hint={translate('Sessions from baseline to PHQ-9 ≤ 9')}
        />
        <Tile
          label={translate('Non-Responders')}
          value={stats.nonResponders.length}
          hint={translate('4+ PHQ-9 assessments, <20% improvement')}
        />
      </SimpleGrid>
      {stats.nonResponders.length > 0 && (
        <Card withBorder>
          <Text fw={600} mb="xs">
            {translate('Non-Responders, Consider treatment adjustment')}
          </Text>
          <Table>
            <Table.Tbody>
              {stats.nonResponders.map((row) => (
                <Table.Tr key={row.patient_id}>
                  <Table.Td>{row.client_label}</Table.Td>
                  <Table.Td>{translate('{n} assessments', { n: row.assessments_count })}</Table.Td>
                  <Table.Td>
                    {row.baseline_score} → {row.latest_score}
                  </Table.Td>
                  <Table.Td c={(row.percent_change ?? 0) > 0 ? 'red' : 'orange'}>{nonResponderLine(row).text.split(' · ')[1]}</Table.Td>
                </Table.Tr>
              ))}
            </Table.Tbody>
          </Table>
        </Card>
      )}
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <Tile
          label={translate('Average PHQ-9 Score')}
          value={stats.avgPhq9 === null ? '—' : `${stats.avgPhq9} / 27`}
          hint={`${translate('vs. national community avg 7.2 (Mild)')} · ${translate('{n} clients tracked', { n: stats.phq9Count })}`}
        />
        <Tile
          label={translate('Average GAD-7 Score')}
          value={stats.avgGad7 === null ? '—' : `${stats.avgGad7} / 21`}
          hint={`${translate('vs. national community avg 5.8 (Mild)')} · ${translate('{n} clients tracked', { n: stats.gad7Count })}`}
        />
      </SimpleGrid>
      <Text size="xs" c="dimmed">
        {translate(
          'National community averages are from large population studies. Clinical populations typically score higher. Expected PHQ-9 reduction with CBT: ~50% over 12 weeks',
        )}{' '}
        (Cuijpers et al., 2013)
      </Text>
      <Card withBorder>
        <Text fw={600} mb="xs">
          {translate('PHQ-9 Severity Distribution (Current Scores)')}
        </Text>
        <Stack gap={6}>
          {rows.map(([key, label]) => {
            const count = stats.phq9Distribution[key] ?? 0;
            return (
              <Group key={key} gap="sm" wrap="nowrap">
                <Text size="sm" w={220}>
                  {translate(label)}
                </Text>
                <Progress value={stats.phq9Count ? Math.round((count / stats.phq9Count) * 100) : 0} style={{ flex: 1 }} />
                <Text size="sm" w={30} ta="right">
                  {count}
                </Text>
              </Group>
            );
          })}
        </Stack>
      </Card>
      <DigestPreviewCard />
    </Stack>
  );
}
