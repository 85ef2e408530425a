import { ActionIcon, Button, Checkbox, Group, Stack, Text, Tooltip } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { isOverdue } from './supervision.logic';
import type { ActionItem } from './types';

function dueText(action: ActionItem, today: string) {
  if (action.status === 'done') {
    return action.completed_at ? (
      <Text size="xs" c="dimmed">
        {translate('Completed {date}', { date: formatInstant(action.completed_at) })}
      </Text>
    ) : null;
  }
  if (!action.due_at) return null;
  const date = formatCalendarDate(action.due_at);
  return isOverdue(action, today) ? (
    <Text size="xs" c="red" fw={600}>
      {translate('Overdue · {date}', { date })}
    </Text>
  ) : (
    <Text size="xs" c="dimmed">
      {translate('Due {date}', { date })}
    </Text>
  );
}

/** The group's to-dos: ticking, removing one, and clearing the completed ones. */
export function ActionItems({
  actions,
  today,
  onToggle,
  onRemove,
  onClearCompleted,
}: {
  actions: ActionItem[];
  today: string;
  onToggle: (action: ActionItem) => void;
  onRemove: (action: ActionItem) => void;
  onClearCompleted: () => void;
}) {
  if (actions.length === 0) {
    return (
      <Text size="sm" c="dimmed">
        {translate('No to-dos yet.')}
      </Text>
    );
  }
  const done = actions.filter((action) => action.status === 'done').length;
  return (
    <Stack gap="xs">
      {actions.map((action) => (
        <Group key={action.id} justify="space-between" wrap="nowrap" align="flex-start" data-testid="action-item">
          <Checkbox
            checked={action.status === 'done'}
            onChange={() => onToggle(action)}
            label={
              <Stack gap={0}>
                <Text
                  size="sm"
                  td={action.status === 'done' ? 'line-through' : undefined}
                  c={action.status === 'done' ? 'dimmed' : undefined}
                >
                  <ServiceText>{action.text}</ServiceText>
                </Text>
                {dueText(action, today)}
              </Stack>
            }
          />
          <Tooltip label={translate('Remove this to-do')}>
            <ActionIcon variant="subtle" color="gray" aria-label={translate('Remove this to-do')} onClick={() => onRemove(action)}>
              <IconTrash size={16} />
            </ActionIcon>
          </Tooltip>
        </Group>
      ))}
      {done > 0 && (
        <Group justify="flex-end">
          <Button size="xs" variant="subtle" color="gray" onClick={onClearCompleted}>
            {translate('Clear completed')}
          </Button>
        </Group>
      )}
    </Stack>
  );
}
