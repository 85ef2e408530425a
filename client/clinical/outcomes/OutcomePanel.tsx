import { Anchor, Badge, Button, Card, Group, Loader, Progress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useLocation } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { pluralWord as plural } from '../../core/lib/plural';
import { AdministerDialog, assessmentKeys, dismissCheckin, fetchCheckins, moodColor, CheckinDialog, SendLinkDialog } from '../assessments';
import type { ChartPanelProps } from '../chart';
import { fetchProgress, outcomeKeys } from './api';
import { cardMeasure, chartRows, improvementBar, MEASURE_NAMES, sparkline, TARGETS, type MeasureKey } from './outcomes.logic';
import { MemberOutcomes } from './MemberOutcomes';
import { PCL_BANDS, PHQ_BANDS, ScoreChart } from './ScoreChart';
import type { ClientProgress } from './types';

const CARD_TITLES: Record<MeasureKey, string> = { phq9: phrase('Depression'), gad7: phrase('Anxiety'), pcl5: phrase('PTSD') };

function Sparkline({ progress, measure }: { progress: ClientProgress; measure: MeasureKey }) {
  const scores = progress.timeline.map((entry) => entry[measure]).filter((value): value is number => typeof value === 'number');
  const summary = progress[measure];
  const name = MEASURE_NAMES[measure];
  if (scores.length < 2)
    return (
      <Text>
        {name}: <b>{summary.current}</b>
      </Text>
    );
  const line = sparkline(scores, TARGETS[measure]);
  const toward = summary.current !== null && summary.baseline !== null && summary.current < summary.baseline;
  return (
    <Stack gap={4}>
      <svg width="260" height="64" viewBox="0 0 260 64" role="img" aria-label={translate('{name} over time', { name })}>
        <line x1="0" x2="260" y1={line.targetY} y2={line.targetY} stroke="var(--mantine-color-teal-6)" strokeDasharray="4 3" />
        <polyline
          fill="none"
          stroke="var(--mantine-color-blue-6)"
          strokeWidth="2"
          points={line.points.map((p) => `${p.x},${p.y}`).join(' ')}
        />
      </svg>
      <Text size="sm">
        {translate('{label}: {baseline} → {current}', { label: name, baseline: summary.baseline ?? '', current: summary.current ?? '' })}
        {toward ? translate(', trending toward target ({target}).', { target: TARGETS[measure] }) : '.'}
      </Text>
    </Stack>
  );
}

const ITEM9_WORDS = [phrase('Several days'), phrase('More than half the days'), phrase('Nearly every day')] as const;

function ScoreCard({ measure, progress }: { measure: MeasureKey; progress: ClientProgress }) {
  const summary = progress[measure];
  if (summary.current === null) return null;
  const { baseline, current } = summary;
  const changed = baseline !== null && baseline !== current;
  const improved = changed && current < (baseline as number);
  return (
    <Card withBorder padding="sm" data-testid={`score-card-${measure}`}>
      <Group justify="space-between">
        <Text fw={600}>
          {MEASURE_NAMES[measure]} · {translate(CARD_TITLES[measure])}
        </Text>
        {summary.severity && (
          <Badge color={summary.color ?? 'gray'} autoContrast>
            {summary.severity}
          </Badge>
        )}
      </Group>
      {changed ? (
        <>
          <Text size="xl" fw={700} c={improved ? 'teal' : 'red'}>
            {improved ? '↓' : '↑'} {Math.abs(current - (baseline as number))}{' '}
            <Text span size="sm" fw={400}>
              {improved ? translate('points improved') : translate('points up')}
            </Text>
          </Text>
          <Progress value={improved ? improvementBar(baseline as number, current) : 0} color="teal" size="sm" mt={4} />
        </>
      ) : (
        <Text size="xl" fw={700}>
          {current}
        </Text>
      )}
      <Text size="xs" c="dimmed" mt={4}>
        {changed ? `${baseline} → ${current}` : translate('Latest')}
        {summary.count > 0 &&
          ` · ${plural(summary.count, translate('{n} assessment', { n: summary.count }), translate('{n} assessments', { n: summary.count }))}`}
        {summary.provisionalPtsd && ' · ≥33 PTSD'}
      </Text>
      {typeof summary.item9 === 'number' && summary.item9 > 0 && (
        <Badge color="red" variant="light" mt={4} tt="none" data-testid="item9-flag">
          {translate('Item 9 (thoughts of death or self-harm): {answer}', {
            answer: translate(ITEM9_WORDS[Math.min(summary.item9, 3) - 1] ?? ITEM9_WORDS[2]),
          })}
        </Badge>
      )}
    </Card>
  );
}

/** The chart's "Outcome Progress" panel: scores, charts, check-ins, and the ways to measure. */
export default function OutcomePanel({ patient }: ChartPanelProps) {
  const queryClient = useQueryClient();
  // The small-screen chart lives under /m/ and sends check-ins without the message field.
  const compact = useLocation().pathname.startsWith('/m/');
  const progress = useQuery({
    queryKey: outcomeKeys.progress(patient.id),
    queryFn: ({ signal }) => fetchProgress(patient.id, signal),
    refetchInterval: 15_000,
    refetchOnWindowFocus: true,
  });
  const checkins = useQuery({
    queryKey: assessmentKeys.checkins(patient.id),
    queryFn: ({ signal }) => fetchCheckins(patient.id, signal),
    refetchInterval: 15_000,
  });
  const hide = useMutation({
    mutationFn: ({ id, dismissed }: { id: number; dismissed: boolean }) => dismissCheckin(id, dismissed),
    onSettled: () => queryClient.invalidateQueries({ queryKey: assessmentKeys.checkins(patient.id) }),
  });
  const [dialog, setDialog] = useState<'administer' | 'link' | 'checkin' | null>(null);
  const [charts, setCharts] = useState(true);
  const [showHidden, setShowHidden] = useState(false);
  const data = progress.data;
  const measure = cardMeasure(data);
  const visible = (checkins.data ?? []).filter((c) => showHidden || !c.dismissed_at).slice(0, 5);
  const hiddenCount = (checkins.data ?? []).filter((c) => c.dismissed_at).length;

  // The client may have answered a link or a check-in while a dialog was open: read the scores again
  // on closing rather than leave the old ones up until the next poll.
  const close = () => {
    setDialog(null);
    void queryClient.invalidateQueries({ queryKey: outcomeKeys.progress(patient.id) });
    void queryClient.invalidateQueries({ queryKey: assessmentKeys.checkins(patient.id) });
  };
  const dialogs = (
    <>
      <AdministerDialog opened={dialog === 'administer'} onClose={close} patient={patient} />
      <SendLinkDialog opened={dialog === 'link'} onClose={close} patient={patient} />
      <CheckinDialog opened={dialog === 'checkin'} onClose={close} patient={patient} byPreference={compact} />
    </>
  );

  return (
    <Card withBorder id="assessments" data-testid="outcome-panel">
      {dialogs}
      <Group justify="space-between" mb="sm">
        <Anchor component={Link} to={`/outcomes?patient=${patient.id}&tab=client`} fw={600}>
          <Title order={4}>{translate('Outcome Progress')}</Title>
        </Anchor>
        {data && data.totalAssessments > 0 && (
          <Group gap="xs">
            <Button size="xs" onClick={() => setDialog('administer')}>
              {translate('+ Assess')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDialog('link')}>
              {translate('Link')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDialog('checkin')}>
              {translate('Check-in')}
            </Button>
            <Button size="xs" variant="subtle" onClick={() => setCharts((v) => !v)}>
              {charts ? translate('Collapse') : translate('View Charts')}
            </Button>
          </Group>
        )}
      </Group>
      {progress.isPending ? (
        <Loader size="sm" />
      ) : progress.isError ? (
        <Text c="red">{progress.error.message}</Text>
      ) : !data || data.totalAssessments === 0 ? (
        <Stack gap="xs">
          <Text c="dimmed">{translate('No assessments administered yet')}</Text>
          <Text size="sm" c="dimmed">
            {translate('No assessments yet. Administer a measure to start tracking outcomes.')}
          </Text>
          <Group gap="xs">
            <Button size="xs" onClick={() => setDialog('administer')}>
              {translate('+ Administer Assessment')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDialog('link')}>
              {translate('+ Send Link')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDialog('checkin')}>
              {translate('+ Check-in Link')}
            </Button>
          </Group>
        </Stack>
      ) : (
        <Stack>
          {measure && <Sparkline progress={data} measure={measure} />}
          <SimpleGrid cols={{ base: 1, sm: 3 }}>
            {(['phq9', 'gad7', 'pcl5'] as const).map((key) => (
              <ScoreCard key={key} measure={key} progress={data} />
            ))}
          </SimpleGrid>
          <Text size="sm" c="dimmed">
            {plural(
              data.totalAssessments,
              translate('{n} assessment on record', { n: data.totalAssessments }),
              translate('{n} assessments on record', { n: data.totalAssessments }),
            )}
          </Text>
          <MemberOutcomes byMember={data.byMember ?? {}} charts={charts} />
          {charts && (
            <>
              <Text fw={600}>{translate('Depression & Anxiety Timeline')}</Text>
              <ScoreChart
                data={chartRows(data.timeline, ['phq9', 'gad7']).filter((row) => row.phq9 !== null || row.gad7 !== null)}
                series={[
                  { name: 'phq9', label: 'PHQ-9', color: 'indigo.6' },
                  { name: 'gad7', label: 'GAD-7', color: 'cyan.6' },
                ]}
                max={27}
                bands={PHQ_BANDS}
                reference={{ y: 10, label: translate('Moderate (10)') }}
              />
              {data.pcl5.count > 1 && (
                <>
                  <Text fw={600}>{translate('PCL-5 PTSD Symptom Timeline')}</Text>
                  <ScoreChart
                    data={chartRows(data.timeline, ['pcl5']).filter((row) => row.pcl5 !== null)}
                    series={[{ name: 'pcl5', label: 'PCL-5', color: 'grape.6' }]}
                    max={80}
                    bands={PCL_BANDS}
                    reference={{ y: 33, label: translate('PTSD threshold') }}
                  />
                  {data.pcl5.clusters && (
                    <SimpleGrid cols={{ base: 2, sm: 4 }}>
                      {(
                        [
                          ['B', phrase('B, Intrusion'), 20],
                          ['C', phrase('C, Avoidance'), 8],
                          ['D', phrase('D, Neg. Cog.'), 28],
                          ['E', phrase('E, Arousal'), 24],
                        ] as const
                      ).map(([key, label, max]) => {
                        const value = data.pcl5.clusters?.[key] ?? 0;
                        return (
                          <Card key={key} withBorder padding="xs">
                            <Text size="xs">{translate(label)}</Text>
                            <Text fw={700}>
                              {value}/{max}
                            </Text>
                            <Progress value={Math.round((value / max) * 100)} size="xs" color="grape" />
                          </Card>
                        );
                      })}
                    </SimpleGrid>
                  )}
                </>
              )}
            </>
          )}
        </Stack>
      )}
      {(checkins.data ?? []).length > 0 && (
        <Stack gap={4} mt="md">
          <Text fw={600}>{translate('Check-ins')}</Text>
          {visible.map((checkin) => (
            <Group key={checkin.id} justify="space-between" wrap="nowrap">
              {checkin.completed_at && checkin.mood_score !== null ? (
                <Text size="sm">
                  <Badge color={moodColor(checkin.mood_score)} mr="xs">
                    {checkin.mood_score}/10
                  </Badge>
                  {checkin.mood_notes ? `“${checkin.mood_notes}” ` : ''}
                  <Text span c="dimmed" size="xs">
                    {formatDay(checkin.completed_at)}
                  </Text>
                </Text>
              ) : (
                <Text size="sm" c="dimmed">
                  {checkin.message.slice(0, 60)} · {new Date(checkin.expires_at) < new Date() ? translate('Expired') : translate('Pending')}
                </Text>
              )}
              <Button
                size="compact-xs"
                variant="subtle"
                style={{ flexShrink: 0 }}
                onClick={() => hide.mutate({ id: checkin.id, dismissed: !checkin.dismissed_at })}
              >
                {checkin.dismissed_at ? translate('Restore') : translate('Hide')}
              </Button>
            </Group>
          ))}
          {visible.length === 0 && hiddenCount > 0 && (
            <Button size="compact-xs" variant="subtle" onClick={() => setShowHidden(true)} w="fit-content">
              {translate('Show hidden ({n})', { n: hiddenCount })}
            </Button>
          )}
        </Stack>
      )}
    </Card>
  );
}
