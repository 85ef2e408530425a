import { Button, Card, Group, Select, Stack, Text, TextInput } from '@mantine/core';
import { translate } from '../../core/i18n';
import { MEASURE_OPTIONS } from './plan.logic';
import type { LinkedMeasure } from './types';

export interface GoalFormValue {
  goal_text: string;
  target_metric: string;
  linked_assessment_type: LinkedMeasure;
}

export const EMPTY_GOAL: GoalFormValue = { goal_text: '', target_metric: '', linked_assessment_type: '' };

export function GoalForm({
  value,
  onChange,
  onSubmit,
  onCancel,
  saving,
  error,
}: {
  value: GoalFormValue;
  onChange(next: GoalFormValue): void;
  onSubmit(): void;
  onCancel(): void;
  saving: boolean;
  error: string | null;
}) {
  return (
    <Card withBorder radius="md" padding="md">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (value.goal_text.trim()) onSubmit();
        }}
      >
        <Stack gap="xs">
          <TextInput
            label={translate('Goal')}
            placeholder={translate('Goal (e.g. Reduce depressive symptoms)')}
            required
            value={value.goal_text}
            onChange={(e) => onChange({ ...value, goal_text: e.currentTarget.value })}
          />
          <Group grow align="flex-start" wrap="wrap">
            <TextInput
              label={translate('Target')}
              placeholder={translate('Target (e.g. PHQ-9 below 5)')}
              value={value.target_metric}
              onChange={(e) => onChange({ ...value, target_metric: e.currentTarget.value })}
            />
            <Select
              label={translate('Measure')}
              data={MEASURE_OPTIONS.map((o) => ({ value: o.value || 'none', label: translate(o.label) }))}
              value={value.linked_assessment_type || 'none'}
              allowDeselect={false}
              onChange={(v) => onChange({ ...value, linked_assessment_type: (v === 'none' || !v ? '' : v) as LinkedMeasure })}
            />
          </Group>
          {error && (
            <Text size="sm" c="red" role="alert">
              {error}
            </Text>
          )}
          <Group justify="flex-end" gap="xs">
            <Button variant="default" onClick={onCancel}>
              {translate('Cancel')}
            </Button>
            <Button type="submit" loading={saving} disabled={!value.goal_text.trim()}>
              {translate('Add goal')}
            </Button>
          </Group>
        </Stack>
      </form>
    </Card>
  );
}
