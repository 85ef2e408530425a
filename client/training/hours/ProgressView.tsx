import '@mantine/charts/styles.css';
import { BarChart } from '@mantine/charts';
import { Alert, Badge, Card, Group, Paper, Progress, SimpleGrid, Stack, Text, Title, Tooltip } from '@mantine/core';
import dayjs from 'dayjs';
import { useMemo } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { isolate } from '../../core/lib/bidi';
import { BUCKET_LABELS, monthlySeries, progressOf, SITE_SWATCH } from './hours.logic';
import { BUCKETS, type Bucket, type HoursCategory, type HoursEntry, type HoursSite, type Insight, type PeriodTotals } from './types';
import { ServiceText } from '../../core/ui/ServiceText';
import { formatHours } from '../../core/lib/format';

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

/**
 * Where each category stands against its goal at the recent pace. Without a known pace the line
 * says so: it never reads as on track.
 */
export function PaceLine({ insight }: { insight: Insight | undefined }) {
  if (!insight) return null;
  const finish = insight.projected_finish ? formatCalendarDate(insight.projected_finish) : '';
  const pace = insight.per_day === null || insight.per_day === undefined ? '' : formatHours(insight.per_day);
  const line = (() => {
    switch (insight.kind) {
      case 'met':
        return { color: 'teal', text: translate('Goal reached') };
      case 'behind':
        return { color: 'red', text: translate('Behind your target date · finish {date} at {pace} hrs/day', { date: finish, pace }) };
      case 'on_track':
        return { color: 'teal', text: translate('On track · finish {date} at {pace} hrs/day', { date: finish, pace }) };
      case 'projected':
        return { color: 'dimmed', text: translate('Projected finish: {date} · pace: {pace} hrs/day', { date: finish, pace }) };
      case 'pace_unknown':
        return { color: 'dimmed', text: translate('Pace unknown: not enough recent hours to project a finish') };
      default:
        return null;
    }
  })();
  if (!line) return null;
  return (
    <Text size="xs" c={line.color} mt={4} data-testid="hours-pace">
      {line.text}
    </Text>
  );
}

/** "Behind" insights, above the tabs, next to the submission reminders. */
export function PaceAlerts({ insights, categories }: { insights: Insight[]; categories: HoursCategory[] }) {
  const behind = insights.filter((insight) => insight.kind === 'behind');
  if (behind.length === 0) return null;
  const names = new Map(categories.map((category) => [category.id, category.name]));
  return (
    <Alert color="orange" data-testid="hours-behind">
      <Stack gap={6}>
        {behind.map((insight, index) => (
          <div key={`${insight.category_id ?? 'x'}-${index}`}>
            <Text fw={600} size="sm">
              {translate("You're behind on {name}", {
                name: isolate(names.get(Number(insight.category_id)) ?? translate('Hours')),
              })}
            </Text>
            <Text size="sm">
              {translate('Projected finish: {date} · pace: {pace} hrs/day', {
                date: insight.projected_finish ? formatCalendarDate(insight.projected_finish) : translate('Not known'),
                pace: formatHours(insight.per_day ?? 0),
              })}
            </Text>
          </div>
        ))}
      </Stack>
    </Alert>
  );
}

/** The period's hours per practicum site, as coloured chips. */
export function SiteTotals({ sites, totals }: { sites: HoursSite[]; totals: PeriodTotals | undefined }) {
  if (sites.length === 0) return null;
  const bySite = new Map((totals?.perSite ?? []).map((row) => [row.site_id, row]));
  return (
    <Group gap="xs" data-testid="hours-sites">
      {sites.map((site) => {
        const total = bySite.get(site.id);
        return (
          <Tooltip
            key={site.id}
            disabled={!total?.before_start}
            label={translate('{hours} hrs dated before this site began are not counted here.', {
              hours: formatHours(total?.before_start ?? 0),
            })}
          >
            <Badge
              variant="light"
              color={SITE_SWATCH[site.color] ?? 'gray'}
              size="lg"
              tt="none"
              maw="100%"
              h="auto"
              py={4}
              styles={{ label: { whiteSpace: 'normal', overflowWrap: 'anywhere' } }}
              data-testid="hours-site-chip"
            >
              <ServiceText>{site.name}</ServiceText>
              {` · ${formatHours(total?.logged ?? 0)} h`}
              {total?.before_start ? ' *' : ''}
            </Badge>
          </Tooltip>
        );
      })}
    </Group>
  );
}

/** One card per category of the chosen period, with its goal and, for goals to reach, the pace. */
export function ProgressCards({ totals, insights = [] }: { totals: PeriodTotals | undefined; insights?: Insight[] }) {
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
            <PaceLine insight={insights.find((insight) => insight.category_id === category.id)} />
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
