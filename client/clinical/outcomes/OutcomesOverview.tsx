import '@mantine/charts/styles.css';
import { LineChart } from '@mantine/charts';
import { Alert, Badge, Card, Group, Loader, SimpleGrid, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { phrase, translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { fetchPractice, fetchPracticeTrend, outcomeKeys } from './api';
import { narrative, nonResponderLine } from './outcomes.logic';
import { Tile } from './outcomesShared';

const BADGE_WORDS = { Declining: phrase('Declining'), Stalled: phrase('Stalled') };

/** The practice at a glance: its figures, the monthly trend and the clients not responding. */
export function OutcomesOverview({ openClient }: { openClient: (id: number) => void }) {
  const practice = useQuery({ queryKey: outcomeKeys.practice, queryFn: fetchPractice });
  const trend = useQuery({ queryKey: outcomeKeys.trend, queryFn: fetchPracticeTrend });
  if (practice.isPending) return <Loader />;
  if (practice.isError)
    return (
      <Alert color="red" title={translate('Practice overview could not load')}>
        {practice.error.message}
      </Alert>
    );
  const stats = practice.data;
  const n = stats.activeClients;
  const pct = n ? Math.round((stats.improvements / n) * 100) : 0;
  const trendRows = (trend.data?.trend ?? []).map((row) => ({ ...row, label: formatDay(`${row.label}-01`) }));
  return (
    <Stack>
      {n > 0 && (
        <Text size="xs" c="dimmed">
          {translate('Grounded in {n} assessments across {m} clients', { n: stats.totalAssessments, m: n })}
        </Text>
      )}
      <Text size="lg" data-testid="outcome-narrative">
        {narrative(stats)}
      </Text>
      {n > 0 && (
        <>
          <SimpleGrid cols={{ base: 2, md: 5 }}>
            <Tile
              label={translate('Active clients')}
              value={n}
              hint={
                stats.caseloadClients !== undefined && stats.caseloadClients > n
                  ? translate('with scores, of {total} on your caseload', { total: stats.caseloadClients })
                  : undefined
              }
            />
            <Tile label={translate('Improving')} value={`${pct}%`} hint={translate('{m} of {n}', { m: stats.improvements, n })} />
            <Tile label={translate('Remission rate')} value={stats.remissionRate === null ? '—' : `${stats.remissionRate}%`} />
            <Tile
              label={translate('Needs review')}
              value={stats.needsReview ?? stats.nonResponders.length + stats.criticalAlerts}
              hint={translate('declining / at-risk')}
            />
            <Tile label={translate('Assessments')} value={stats.totalAssessments} />
          </SimpleGrid>
          <Card withBorder>
            <Group justify="space-between" mb="xs">
              <Text fw={600}>{translate('Caseload symptom trend')}</Text>
              <Text size="xs" c="dimmed">
                {translate('avg · 6 months')}
              </Text>
            </Group>
            {trendRows.some((row) => row.phq9 !== null || row.gad7 !== null) ? (
              <LineChart
                h={220}
                data={trendRows}
                dataKey="label"
                connectNulls
                withLegend
                yAxisProps={{ domain: [0, 27] }}
                series={[
                  { name: 'phq9', label: 'PHQ-9', color: 'indigo.6' },
                  { name: 'gad7', label: 'GAD-7', color: 'cyan.6' },
                ]}
              />
            ) : (
              <Text c="dimmed">{translate('Administer PHQ-9 / GAD-7 over a few weeks and the caseload trend appears here.')}</Text>
            )}
          </Card>
          <Card withBorder>
            <Text fw={600} mb="xs">
              {translate('Needs attention')}
            </Text>
            {stats.nonResponders.length === 0 ? (
              <Text c="dimmed">{translate('No clients are off-track right now.')}</Text>
            ) : (
              <Stack gap="xs">
                {stats.nonResponders.slice(0, 6).map((row) => {
                  const line = nonResponderLine(row);
                  return (
                    <Group
                      key={row.patient_id}
                      justify="space-between"
                      style={{ cursor: 'pointer' }}
                      onClick={() => openClient(row.patient_id)}
                    >
                      <Group gap="xs">
                        <Badge variant="light" radius="xl">
                          {row.client_label.slice(0, 2).toUpperCase()}
                        </Badge>
                        <Text>{row.client_label}</Text>
                        <Text size="sm" c="dimmed">
                          {line.text}
                        </Text>
                      </Group>
                      <Badge color={line.badge === 'Declining' ? 'red' : 'yellow'}>{translate(BADGE_WORDS[line.badge])}</Badge>
                    </Group>
                  );
                })}
              </Stack>
            )}
          </Card>
        </>
      )}
    </Stack>
  );
}
