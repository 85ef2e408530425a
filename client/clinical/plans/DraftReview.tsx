import { Alert, Badge, Button, Card, Group, Stack, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { measureLabel } from './plan.logic';
import type { PlanDraft } from './types';

/** An AI (or case-record) draft held for review: nothing is saved until the clinician applies it. */
export function DraftReview({
  draft,
  hasPlan,
  applying,
  error,
  onApply,
  onDiscard,
}: {
  draft: PlanDraft;
  hasPlan: boolean;
  applying: boolean;
  error: string | null;
  onApply(): void;
  onDiscard(): void;
}) {
  const seeded = draft.source !== 'ai';
  return (
    <Card withBorder radius="md" padding="md" data-testid="plan-draft">
      <Stack gap="sm">
        <Group gap="xs">
          <Text fw={600}>{translate('Draft for review')}</Text>
          <Badge variant="light" color={seeded ? 'gray' : 'violet'}>
            {seeded ? translate('(template)') : translate('(AI)')}
          </Badge>
        </Group>
        {seeded && (
          <Alert color="yellow" variant="light">
            {translate('Template draft - AI was unavailable, so this was seeded from the case record. Review and edit before saving.')}
          </Alert>
        )}
        {draft.summary && (
          <Text size="sm">
            <ServiceText>{draft.summary}</ServiceText>
          </Text>
        )}
        <Stack gap={6}>
          {draft.goals.map((goal, index) => (
            <Card key={index} withBorder radius="sm" padding="xs">
              <Text size="sm" fw={600}>
                <ServiceText>{goal.goal_text}</ServiceText>
              </Text>
              <Text size="xs" c="dimmed">
                {goal.target_metric ? translate('Target: {text}', { text: goal.target_metric }) : translate('No target yet')} ·{' '}
                {measureLabel(goal.linked_assessment_type)}
              </Text>
            </Card>
          ))}
          {draft.goals.length === 0 && (
            <Text size="sm" c="dimmed">
              {translate('The case record holds no goals to draft from yet.')}
            </Text>
          )}
        </Stack>
        <Text size="xs" c="dimmed">
          {translate('Review before saving - nothing is saved until you apply.')}
        </Text>
        {error && (
          <Text size="sm" c="red" role="alert">
            {error}
          </Text>
        )}
        <Group gap="xs">
          <Button loading={applying} onClick={onApply} disabled={draft.goals.length === 0 && hasPlan}>
            {hasPlan ? translate('Add these goals') : translate('Create plan from draft')}
          </Button>
          <Button variant="default" onClick={onDiscard}>
            {translate('Discard')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
