import { Alert, Badge, Button, Card, Center, Group, Loader, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { Sparkline } from '@mantine/charts';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import {
  CrisisResources,
  InstrumentForm,
  type PublicResult,
  instrumentById,
  isPercentage,
  type InstrumentDefinition,
} from '../../clinical/assessments';
import { translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { fetchCheckin, fetchCheckins, type InstrumentTrend, portalKeys, type PortalCheckin, submitCheckin } from './api';
import { isOpen, trendText } from './checkins.logic';
import { WaitingCheckin } from './WaitingCheckin';

const TREND_COLOR = { better: 'teal', worse: 'orange', same: 'gray' } as const;

function Loading({ label }: { label: string }) {
  return (
    <Center py="xl">
      <Group gap="sm">
        <Loader size="sm" />
        <Text c="dimmed">{label}</Text>
      </Group>
    </Center>
  );
}

/** As the instrument shows its total: a percentage for the self-care measures. */
function scoreText(type: string, score: number | string | null): string {
  if (score === null) return translate('Not scored');
  const definition = instrumentById(type);
  return definition && isPercentage(definition) && typeof score === 'number' ? `${score}%` : String(score);
}

/** One check-in being answered; the service's sentence when it cannot be. */
function AnswerCheckin({ token, onDone }: { token: string; onDone: (result: PublicResult) => void }) {
  const checkin = useQuery({ queryKey: portalKeys.checkin(token), queryFn: ({ signal }) => fetchCheckin(token, signal), retry: false });
  const submit = useMutation({
    mutationFn: (responses: Parameters<typeof submitCheckin>[1]) => submitCheckin(token, responses),
    onSuccess: onDone,
  });
  const back = (
    <Button component={Link} to="/client/assessments" variant="default" w="fit-content">
      {translate('Back to check-ins')}
    </Button>
  );
  if (checkin.isPending) return <Loading label={translate('Loading your check-in…')} />;
  if (checkin.isError) {
    return (
      <Stack>
        <Alert color="red" title={translate('Check-in unavailable')} data-testid="checkin-refusal">
          {checkin.error.message}
        </Alert>
        {back}
      </Stack>
    );
  }
  const data = checkin.data;
  const definition: InstrumentDefinition = {
    id: data.template_type,
    name: data.name,
    questions: data.questions,
    options: data.options,
    scoring: { severityLevels: [] },
  };
  return (
    <Card withBorder padding="lg" radius="md">
      <Stack>
        <div>
          <Title order={2} size="h3">
            {data.name}
          </Title>
          <Text size="sm" c="dimmed">
            {translate('{n} questions', { n: data.questions.length })} · {translate('Due {date}', { date: formatDay(data.expires_at) })}
          </Text>
        </div>
        {data.instructions && <Text>{data.instructions}</Text>}
        <InstrumentForm
          definition={definition}
          submitLabel={translate('Submit')}
          requireComplete
          showScore={false}
          busy={submit.isPending}
          error={submit.error ? submit.error.message || translate('Could not save your check-in.') : null}
          onSubmit={(responses) => submit.mutate(responses)}
        />
        {back}
      </Stack>
    </Card>
  );
}

function ResultCard({ result }: { result: PublicResult }) {
  return (
    <Alert color="teal" variant="light" title={translate('Thank you')} data-testid="checkin-result">
      <Stack gap="xs">
        <Text size="sm">{translate('Your responses were saved. Your clinician can review them in your chart.')}</Text>
        {typeof result.total_score === 'number' && (
          <Group gap="xs">
            <Text size="sm" fw={600}>
              {translate('Score: {score}', { score: result.total_score })}
            </Text>
            {result.severity_level && <Badge variant="light">{result.severity_level}</Badge>}
          </Group>
        )}
        {result.show_crisis_resources && <CrisisResources />}
      </Stack>
    </Alert>
  );
}

function OpenList({ open }: { open: PortalCheckin[] }) {
  if (open.length === 0) {
    return (
      <Text c="dimmed" size="sm">
        {translate('Nothing to answer right now. Your clinician will send a check-in when it is time.')}
      </Text>
    );
  }
  return (
    <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
      {open.map((checkin) => (
        <WaitingCheckin key={checkin.token} checkin={checkin} title={checkin.name} action={translate('Start')} testId="open-checkin" />
      ))}
    </SimpleGrid>
  );
}

function TrendCard({ trend }: { trend: InstrumentTrend }) {
  const text = trendText(trend);
  const latest = trend.points[trend.points.length - 1];
  return (
    <Paper withBorder radius="md" p="md" data-testid="instrument-trend">
      <Group justify="space-between" wrap="nowrap" align="flex-start">
        <div>
          <Text fw={600}>{trend.name}</Text>
          <Text size="sm" c="dimmed">
            {latest
              ? translate('Latest {score} on {date}', { score: scoreText(trend.template_type, latest.score), date: formatDay(latest.date) })
              : translate('Not assessed')}
          </Text>
          {text && (
            <Badge mt={6} variant="light" color={TREND_COLOR[text.direction]}>
              {text.text}
            </Badge>
          )}
        </div>
        {trend.points.length > 1 && (
          <Sparkline
            w={120}
            h={40}
            data={trend.points.map((point) => point.score)}
            curveType="linear"
            color={text ? TREND_COLOR[text.direction] : 'gray'}
            fillOpacity={0.15}
            aria-hidden
          />
        )}
      </Group>
    </Paper>
  );
}

function History({ done }: { done: PortalCheckin[] }) {
  if (done.length === 0) {
    return (
      <Text c="dimmed" size="sm">
        {translate('Check-ins you answer will be listed here.')}
      </Text>
    );
  }
  return (
    <Stack gap={6}>
      {done.map((checkin) => (
        <Group key={checkin.token} justify="space-between" wrap="nowrap" data-testid="past-checkin">
          <div>
            <Text size="sm" fw={500}>
              {checkin.name}
            </Text>
            <Text size="xs" c="dimmed">
              {checkin.completed_at ? formatDay(checkin.completed_at) : translate('Sent {date}', { date: formatDay(checkin.created_at) })}
            </Text>
          </div>
          {checkin.completed_at ? (
            <Group gap="xs" wrap="nowrap">
              <Text size="sm" fw={600}>
                {scoreText(checkin.template_type, checkin.total_score)}
              </Text>
              {checkin.severity_level && (
                <Badge variant="light" color="gray">
                  {checkin.severity_level}
                </Badge>
              )}
            </Group>
          ) : (
            <Badge variant="light" color="gray">
              {translate('Expired')}
            </Badge>
          )}
        </Group>
      ))}
    </Stack>
  );
}

/** "/client/assessments": what the clinician is waiting for, then how things have moved. */
export function ClientAssessments() {
  const [params, setParams] = useSearchParams();
  const token = params.get('token');
  const queryClient = useQueryClient();
  const [result, setResult] = useState<PublicResult | null>(null);
  const list = useQuery({ queryKey: portalKeys.checkins, queryFn: ({ signal }) => fetchCheckins(signal), enabled: !token });

  const finished = (answer: PublicResult) => {
    setResult(answer);
    void queryClient.invalidateQueries({ queryKey: portalKeys.checkins });
    setParams({}, { replace: true });
  };

  let body;
  if (token) {
    body = <AnswerCheckin key={token} token={token} onDone={finished} />;
  } else if (list.isPending) {
    body = <Loading label={translate('Loading check-ins…')} />;
  } else if (list.isError) {
    body = <LoadFailed message={list.error.message || translate('Check-in unavailable')} onRetry={() => void list.refetch()} />;
  } else {
    const open = list.data.assessments.filter((checkin) => isOpen(checkin));
    const done = list.data.assessments.filter((checkin) => !isOpen(checkin));
    body = (
      <Stack gap="lg">
        {result && <ResultCard result={result} />}
        <Stack gap="xs">
          <Title order={2} size="h4">
            {translate('Waiting for you')}
          </Title>
          <OpenList open={open} />
        </Stack>
        {list.data.trends.length > 0 && (
          <Stack gap="xs">
            <Title order={2} size="h4">
              {translate('How things are moving')}
            </Title>
            <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
              {list.data.trends.map((trend) => (
                <TrendCard key={trend.template_type} trend={trend} />
              ))}
            </SimpleGrid>
          </Stack>
        )}
        <Stack gap="xs">
          <Title order={2} size="h4">
            {translate('Past check-ins')}
          </Title>
          <History done={done} />
        </Stack>
      </Stack>
    );
  }

  return (
    <Stack gap="lg" maw={960}>
      <div>
        <Title order={1} size="h2">
          {translate('Check-ins')}
        </Title>
        <Text c="dimmed" size="sm">
          {translate('Short questionnaires from your clinician, and how your answers have changed over time.')}
        </Text>
      </div>
      {body}
    </Stack>
  );
}

export default ClientAssessments;
