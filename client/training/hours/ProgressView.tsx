import '@mantine/charts/styles.css';
import { BarChart } from '@mantine/charts';
import { Badge, Card, Group, Paper, Progress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import dayjs from 'dayjs';
import { useMemo } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { BUCKET_LABELS, formatHours, monthlySeries, progressOf } from './hours.logic';
import { BUCKETS, type Bucket, type HoursCategory, type HoursEntry, type PeriodTotals } from './types';
import { ServiceText } from '../../core/ui/ServiceText';

const BUCKET_COLORS: Record<Bucket, string> = {
  direct: 'teal.6',
  relational: 'indigo.5',
  advocacy: 'orange.5',
  live_supervision: 'violet.5',
  case_supervision: 'grape.4',
  training: 'cyan.5',
  other: 'gray.5',
};

const BAR_COLORS = { red: 'red', yellow: 'yellow', green: 'teal', brand: 'blue' } as const;

/** One card per category of the chosen period, with its goal. */
export function ProgressCards({ totals }: { totals: PeriodTotals | undefined }) {
  const rows = [...(totals?.perCategory ?? [])].sort((a, b) => a.sort_order - b.sort_order);
  if (rows.length === 0) return <Text c="dimmed">{translate('No categories yet.')}</Text>;
  return (
    <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }} spacing="md">
      {rows.map((category) => {
        const progress = progressOf(category, category.logged);
        const caption = category.rollup
          ? `${translate(progress.caption)} · ${translate('totals all {bucket} hours', { bucket: translate(BUCKET_LABELS[category.bucket].short).toLowerCase() })}`
          : translate(progress.caption);
        return (
          <Card key={category.id} withBorder padding="md" radius="md" data-testid="hours-category-card">
            <Group justify="space-between" align="flex-start" wrap="nowrap">
              <Stack gap={2} style={{ minWidth: 0 }}>
                <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
                  {BUCKET_LABELS[category.bucket] ? translate(BUCKET_LABELS[category.bucket].label) : translate('Hours')}
                </Text>
                <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
                  <ServiceText>{category.name}</ServiceText>
                </Text>
              </Stack>
              {progress.percent !== null && (
                <Badge variant="light" color={progress.bar ? BAR_COLORS[progress.bar.color] : 'gray'} style={{ flexShrink: 0 }}>
                  {progress.percent}%
                </Badge>
              )}
            </Group>
            <Group gap={4} align="baseline" mt="xs">
              <Text size="xl" fw={700}>
                {formatHours(category.logged)}
              </Text>
              {category.goal_hours !== null && category.goal_hours > 0 ? (
                <Text size="sm" c="dimmed">
                  {translate('/ {goal} hrs', { goal: formatHours(category.goal_hours) })}
                </Text>
              ) : (
                <Text size="sm" c="dimmed">
                  {translate('hours logged')}
                </Text>
              )}
            </Group>
            {progress.bar && (
              <Stack gap={4} mt="xs">
                <Progress value={progress.bar.width} color={BAR_COLORS[progress.bar.color]} aria-label={progress.bar.text} />
                <Text size="xs">{progress.bar.text}</Text>
              </Stack>
            )}
            <Text size="xs" c="dimmed" mt="xs">
              {caption}
            </Text>
          </Card>
        );
      })}
    </SimpleGrid>
  );
}

/** Hours per month by bucket over the last six months. */
export function MonthlyChart({ entries, categories, today }: { entries: HoursEntry[]; categories: HoursCategory[]; today: string }) {
  const data = useMemo(
    () =>
      monthlySeries(entries, categories, 6, today).map((row) => ({
        ...row,
        label: dayjs(`${String(row.month)}-01`).isValid()
          ? formatCalendarDate(`${String(row.month)}-01`, { month: 'short', year: '2-digit' })
          : String(row.month),
      })),
    [entries, categories, today],
  );
  const series = BUCKETS.filter((bucket) => data.some((row) => Number((row as Record<string, unknown>)[bucket]) > 0)).map((bucket) => ({
    name: bucket,
    label: translate(BUCKET_LABELS[bucket].short),
    color: BUCKET_COLORS[bucket],
  }));
  return (
    <Paper withBorder p="md" radius="md">
      <Title order={4} mb="sm">
        {translate('Hours by month')}
      </Title>
      {series.length === 0 ? (
        <Text c="dimmed">{translate('Log hours to see your months here.')}</Text>
      ) : (
        <BarChart
          h={260}
          data={data}
          dataKey="label"
          type="stacked"
          series={series}
          withLegend
          legendProps={{ verticalAlign: 'bottom' }}
          valueFormatter={(value) => formatHours(value)}
          data-testid="hours-month-chart"
        />
      )}
    </Paper>
  );
}
