import { Anchor, Badge, Card, Group, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { chartLogKeys, fetchTasks } from './api';

/** The overview's glance at the chart's open tasks, overdue first as the service orders them by due day. */
export default function OpenTasksCard({ patient }: ChartPanelProps) {
  const tasks = useQuery({ queryKey: chartLogKeys.tasks(patient.id), queryFn: ({ signal }) => fetchTasks(patient.id, signal) });
  const open = (tasks.data?.tasks ?? []).filter((task) => task.status === 'open');
  // A load that fails leaves the card out rather than alarming the overview.
  if (!tasks.isSuccess) return null;
  return (
    <Card withBorder radius="md" padding="md" data-testid="open-tasks">
      <Stack gap={6}>
        <Group justify="space-between">
          <Text fw={600}>{translate('Open tasks')}</Text>
          <Anchor component={Link} to={{ search: '?tab=tasks' }} size="sm">
            {translate('All tasks')}
          </Anchor>
        </Group>
        {open.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No open tasks.')}
          </Text>
        )}
        {open.slice(0, 3).map((task) => (
          <Group key={task.id} justify="space-between" wrap="nowrap" gap="xs">
            <Text size="sm" style={{ minWidth: 0 }} lineClamp={1}>
              <ServiceText>{task.label}</ServiceText>
            </Text>
            {task.overdue ? (
              <Badge size="xs" color="red" variant="light">
                {translate('Overdue')}
              </Badge>
            ) : (
              task.due_at && (
                <Text size="xs" c="dimmed">
                  {formatCalendarDate(task.due_at)}
                </Text>
              )
            )}
          </Group>
        ))}
        {open.length > 3 && (
          <Text size="xs" c="dimmed">
            {translate('{n} more', { n: open.length - 3 })}
          </Text>
        )}
      </Stack>
    </Card>
  );
}
