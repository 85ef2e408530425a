import { ActionIcon, Badge, Button, Card, Checkbox, Group, Loader, Menu, Stack, Text, TextInput, Title } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { addTask, applyTaskTemplate, chartLogKeys, deleteTask, fetchTasks, fetchTaskTemplates, setTaskStatus } from './api';
import type { ChartTask } from './types';

/** The chart's to-do list: add, tick (at once, undone on failure), apply a set, delete. */
export default function TasksTab({ patient }: ChartPanelProps) {
  const queryClient = useQueryClient();
  const key = chartLogKeys.tasks(patient.id);
  const { confirm, dialogs } = useDialogs();
  const [label, setLabel] = useState('');
  const tasks = useQuery({ queryKey: key, queryFn: ({ signal }) => fetchTasks(patient.id, signal) });
  const templates = useQuery({
    queryKey: chartLogKeys.taskTemplates,
    queryFn: ({ signal }) => fetchTaskTemplates(signal),
    staleTime: Infinity,
  });
  const reload = () => void queryClient.invalidateQueries({ queryKey: key });
  const add = useMutation({
    mutationFn: (text: string) => addTask(patient.id, text),
    onSuccess: () => {
      setLabel('');
      reload();
    },
  });
  const apply = useMutation({ mutationFn: (template: string) => applyTaskTemplate(patient.id, template), onSuccess: reload });
  const toggle = useMutation({
    mutationFn: (task: ChartTask) => setTaskStatus(task.id, task.status === 'open' ? 'done' : 'open'),
    onMutate: (task) => {
      queryClient.setQueryData<{ tasks: ChartTask[]; today: string }>(key, (old) =>
        old
          ? {
              ...old,
              tasks: old.tasks.map((t) => (t.id === task.id ? { ...t, status: t.status === 'open' ? 'done' : 'open', overdue: false } : t)),
            }
          : old,
      );
    },
    // The list shows what is stored: right after a refusal, and after the server's own ticks.
    onSettled: reload,
  });
  const remove = useMutation({ mutationFn: (task: ChartTask) => deleteTask(task.id), onSuccess: reload });
  const error = add.error ?? apply.error ?? toggle.error ?? remove.error;

  const list = tasks.data?.tasks ?? [];
  const open = list.filter((t) => t.status === 'open').length;
  return (
    <Stack gap="md" data-testid="tasks-tab">
      <Group justify="space-between" wrap="wrap">
        <Group gap="xs">
          <Title order={3} size="h4">
            {translate('Tasks')}
          </Title>
          {tasks.isSuccess && (
            <Text size="sm" c="dimmed">
              {translate('{n} open · {m} done', { n: open, m: list.length - open })}
            </Text>
          )}
        </Group>
        <Menu position="bottom-end">
          <Menu.Target>
            <Button size="xs" variant="default" loading={apply.isPending} disabled={!templates.data}>
              {translate('Apply a template')}
            </Button>
          </Menu.Target>
          <Menu.Dropdown>
            {(templates.data?.templates ?? []).map((t) => (
              <Menu.Item key={t.key} onClick={() => apply.mutate(t.key)}>
                <ServiceText>{t.label}</ServiceText>
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
      </Group>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (label.trim()) add.mutate(label.trim());
        }}
      >
        <Group gap="xs" wrap="nowrap">
          <TextInput
            style={{ flex: 1 }}
            placeholder={translate('New task')}
            aria-label={translate('New task')}
            value={label}
            onChange={(e) => setLabel(e.currentTarget.value)}
          />
          <Button type="submit" loading={add.isPending} disabled={!label.trim()}>
            {translate('Add')}
          </Button>
        </Group>
      </form>
      {error && (
        <Text size="sm" c="red" role="alert">
          {error.message}
        </Text>
      )}
      {tasks.isPending && <Loader size="sm" aria-label={translate('Loading…')} />}
      {tasks.isError && (
        <Text size="sm" c="dimmed">
          {tasks.error.message}
        </Text>
      )}
      {tasks.isSuccess && list.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('No tasks on this chart yet.')}
        </Text>
      )}
      <Stack gap="xs">
        {list.map((task) => (
          <Card key={task.id} withBorder radius="md" padding="sm" data-testid="chart-task">
            <Group justify="space-between" wrap="nowrap" gap="sm">
              <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
                <Checkbox checked={task.status === 'done'} onChange={() => toggle.mutate(task)} aria-label={task.label} />
                <Stack gap={0} style={{ minWidth: 0 }}>
                  <Text
                    size="sm"
                    td={task.status === 'done' ? 'line-through' : undefined}
                    c={task.status === 'done' ? 'dimmed' : undefined}
                  >
                    <ServiceText>{task.label}</ServiceText>
                  </Text>
                  <Group gap={6}>
                    {task.due_at && (
                      <Text size="xs" c={task.overdue ? 'red' : 'dimmed'}>
                        {translate('Due {date}', { date: formatCalendarDate(task.due_at) })}
                      </Text>
                    )}
                    {task.overdue && (
                      <Badge size="xs" color="red" variant="light">
                        {translate('Overdue')}
                      </Badge>
                    )}
                    {task.auto_trigger && task.status === 'open' && (
                      <Text size="xs" c="dimmed">
                        {translate('auto-ticks on: {trigger}', { trigger: task.auto_trigger.replace(/_/g, ' ') })}
                      </Text>
                    )}
                    {task.completed_by === 'auto' && task.status === 'done' && (
                      <Badge size="xs" color="teal" variant="light">
                        {translate('Auto-ticked')}
                      </Badge>
                    )}
                  </Group>
                </Stack>
              </Group>
              <ActionIcon
                variant="subtle"
                color="red"
                aria-label={translate('Delete task')}
                onClick={async () => {
                  const ok = await confirm({
                    title: translate('Delete task'),
                    message: translate('Delete the task "{label}"?', { label: task.label }),
                    danger: true,
                  });
                  if (ok) remove.mutate(task);
                }}
              >
                <IconTrash size={16} />
              </ActionIcon>
            </Group>
          </Card>
        ))}
      </Stack>
      {dialogs}
    </Stack>
  );
}
