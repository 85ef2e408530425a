import { Badge, Button, Card, Group, Progress, Select, Stack, Text } from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fillGoal, removeGoal, updateGoal } from './api';
import { changeText, GOAL_STATUSES, goalTitle, hasProgress, measureLabel, wordLabel } from './plan.logic';
import type { GoalStatus, GoalSuggestion, PlanGoal } from './types';

/** Baseline, now and change from the linked measure, or the service's word that there is too little to say. */
export function GoalProgress({ goal }: { goal: PlanGoal }) {
  if (!goal.linked_assessment_type) return null;
  if (!hasProgress(goal))
    return (
      <Text size="xs" c="dimmed" data-testid="goal-progress-note">
        {measureLabel(goal.linked_assessment_type)} · {translate('Not enough scores yet')}
      </Text>
    );
  return (
    <Stack gap={4} data-testid="goal-progress">
      <Group justify="space-between" gap="xs">
        <Text size="xs" c="dimmed">
          {translate('Baseline {n}', { n: goal.baseline_value })} · {translate('Now {n}', { n: goal.current_value })} ·{' '}
          {translate('Change {n}', { n: changeText(goal.change) })}
        </Text>
        <Text size="xs" fw={600}>
          {goal.progress_percent}%
        </Text>
      </Group>
      <Progress
        value={goal.progress_percent}
        color={goal.progress_percent >= 50 ? 'teal' : undefined}
        size="sm"
        aria-label={translate('Goal progress')}
      />
      {goal.target_metric && (
        <Text size="xs" c="dimmed">
          {translate('Target: {text}', { text: goal.target_metric })}
        </Text>
      )}
    </Stack>
  );
}

export function GoalCard({ goal, planId, locked, onChanged }: { goal: PlanGoal; planId: number; locked: boolean; onChanged(): void }) {
  const [suggestion, setSuggestion] = useState<GoalSuggestion | null>(null);
  const status = useMutation({ mutationFn: (next: GoalStatus) => updateGoal(planId, goal.id, { status: next }), onSuccess: onChanged });
  const fill = useMutation({ mutationFn: () => fillGoal(planId, goal.id), onSuccess: setSuggestion });
  const use = useMutation({
    mutationFn: (s: GoalSuggestion) => updateGoal(planId, goal.id, { goal_text: s.goal_text, target_metric: s.target_metric }),
    onSuccess: () => {
      setSuggestion(null);
      onChanged();
    },
  });
  const remove = useMutation({ mutationFn: () => removeGoal(planId, goal.id), onSuccess: onChanged });
  const error = status.error ?? fill.error ?? use.error ?? remove.error;
  return (
    <Card withBorder radius="md" padding="md" data-testid="plan-goal">
      <Stack gap="xs">
        <Group justify="space-between" align="flex-start" wrap="wrap" gap="xs">
          <Stack gap={2} style={{ flex: '1 1 240px', minWidth: 0 }}>
            <Text fw={600}>
              <ServiceText>{goalTitle(goal)}</ServiceText>
            </Text>
            {/* With a progress bar the target labels the bar instead. */}
            {goal.target_metric && !hasProgress(goal) && (
              <Text size="sm" c="dimmed">
                {translate('Target: {text}', { text: goal.target_metric })}
              </Text>
            )}
          </Stack>
          <Group gap="xs" wrap="wrap">
            <Select
              size="xs"
              w={140}
              aria-label={translate('Goal status')}
              data={GOAL_STATUSES.map((value) => ({ value, label: wordLabel(value) }))}
              value={goal.status}
              disabled={locked || status.isPending}
              allowDeselect={false}
              onChange={(value) => value && value !== goal.status && status.mutate(value as GoalStatus)}
            />
            <Button size="xs" variant="light" disabled={locked} loading={fill.isPending} onClick={() => fill.mutate()}>
              {translate('✨ Fill with AI')}
            </Button>
            <Button size="xs" variant="subtle" color="red" disabled={locked} loading={remove.isPending} onClick={() => remove.mutate()}>
              {translate('Remove')}
            </Button>
          </Group>
        </Group>
        <GoalProgress goal={goal} />
        {goal.interventions.length > 0 && (
          <Group gap={6}>
            {goal.interventions.map((item) => (
              <Badge key={item} variant="light" color="gray" radius="sm" tt="none">
                <ServiceText>{item}</ServiceText>
              </Badge>
            ))}
          </Group>
        )}
        {goal.status === 'met' && goal.met_at && (
          <Text size="xs" c="teal">
            {translate('Met {date}', { date: formatInstant(goal.met_at, { dateStyle: 'medium' }) })}
          </Text>
        )}
        {suggestion && (
          <Card withBorder radius="sm" padding="sm" bg="var(--mantine-color-gray-0)">
            <Stack gap={4}>
              <Text size="xs" fw={600}>
                {translate('Current')}
              </Text>
              <Text size="sm">
                <ServiceText>{goalTitle(goal)}</ServiceText>
              </Text>
              <Text size="xs" fw={600}>
                {translate('Suggested')} {suggestion.source === 'fallback' && translate('(offline read)')}
              </Text>
              <Text size="sm">
                <ServiceText>{suggestion.goal_text}</ServiceText>
              </Text>
              {suggestion.target_metric && (
                <Text size="xs" c="dimmed">
                  {translate('Target: {text}', { text: suggestion.target_metric })}
                </Text>
              )}
              {suggestion.hint && (
                <Text size="xs" c="dimmed">
                  <ServiceText>{suggestion.hint}</ServiceText>
                </Text>
              )}
              <Group gap="xs">
                <Button
                  size="xs"
                  disabled={suggestion.source === 'fallback'}
                  loading={use.isPending}
                  onClick={() => use.mutate(suggestion)}
                >
                  {translate('Use this')}
                </Button>
                <Button size="xs" variant="default" onClick={() => setSuggestion(null)}>
                  {translate('Dismiss')}
                </Button>
              </Group>
            </Stack>
          </Card>
        )}
        {error && (
          <Text size="sm" c="red" role="alert">
            {error.message}
          </Text>
        )}
      </Stack>
    </Card>
  );
}
