import { Anchor, Card, Group, Loader, Progress, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { fetchPlan, planKeys } from './api';
import { cardProgressLine, goalTitle, hasProgress } from './plan.logic';

/** The overview's glance at the plan: the first goal, its target and progress, and the way in. */
export default function PlanCard({ patient }: ChartPanelProps) {
  const plan = useQuery({ queryKey: planKeys.plan(patient.id), queryFn: ({ signal }) => fetchPlan(patient.id, signal) });
  const first = plan.data?.goals[0];
  return (
    <Card withBorder radius="md" padding="md" data-testid="plan-card">
      <Stack gap={6}>
        <Group justify="space-between">
          <Text fw={600}>{translate('Treatment plan')}</Text>
          <Anchor component={Link} to={{ search: '?tab=plan' }} size="sm">
            {translate('Open plan')}
          </Anchor>
        </Group>
        {plan.isPending && <Loader size="xs" aria-label={translate('Loading…')} />}
        {plan.isError && (
          <Text size="sm" c="dimmed">
            {plan.error.message}
          </Text>
        )}
        {plan.isSuccess && !first && (
          <Text size="sm" c="dimmed">
            {translate('No active plan yet. Open to draft goals and interventions.')}
          </Text>
        )}
        {first && (
          <>
            <Text size="sm">
              <ServiceText>{goalTitle(first)}</ServiceText>
            </Text>
            {first.target_metric && (
              <Text size="xs" c="dimmed">
                {translate('Target: {text}', { text: first.target_metric })}
              </Text>
            )}
            {hasProgress(first) ? (
              <>
                <Text size="xs">{cardProgressLine(first)}</Text>
                <Progress value={first.progress_percent} size="sm" aria-label={translate('Goal progress')} />
              </>
            ) : (
              first.linked_assessment_type && (
                <Text size="xs" c="dimmed">
                  {translate('Not enough scores yet')}
                </Text>
              )
            )}
          </>
        )}
      </Stack>
    </Card>
  );
}
