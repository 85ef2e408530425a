import {
  ActionIcon,
  Alert,
  Badge,
  Button,
  Divider,
  Group,
  Indicator,
  Loader,
  Notification,
  Popover,
  Portal,
  ScrollArea,
  Stack,
  Text,
  UnstyledButton,
} from '@mantine/core';
import { IconChecklist } from '@tabler/icons-react';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { Markdown } from '../../core/lib/Markdown';
import { useWorkspace } from '../../core/routes/useWorkspace';
import { ServiceText } from '../../core/ui/ServiceText';
import { agentKeys, cancelTask, markAllTasksRead, markTaskRead } from './agentApi';
import { errorLine, groupTasks, inboxHint, inboxStatusLabel, isActive, isFinished, resultOf, taskAge, type AgentTask } from './tasks.logic';
import { askNotificationPermission, useTaskFeed } from './useTaskFeed';

const STATUS_COLOR: Record<string, string> = { done: 'teal', failed: 'red', needs_input: 'yellow', running: 'violet', queued: 'gray' };

function TaskRow({
  task,
  expanded,
  onToggle,
  onChanged,
  onLeave,
}: {
  task: AgentTask;
  expanded: boolean;
  onToggle(): void;
  onChanged(): void;
  onLeave(): void;
}) {
  const routerNavigate = useNavigate();
  const navigate = (to: string) => {
    onLeave();
    void routerNavigate(to);
  };
  const { mobile } = useWorkspace();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const result = resultOf(task);
  const error = errorLine(task);
  const cancel = async () => {
    setBusy(true);
    setFailure(null);
    try {
      await cancelTask(task.id);
      onChanged();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not cancel this task.'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Stack gap={6} px="md" py="xs" data-testid="task-row">
      <UnstyledButton onClick={onToggle} aria-expanded={expanded}>
        <Group justify="space-between" wrap="nowrap" gap="xs">
          <Text
            size="sm"
            fw={task.read_at || !isFinished(task) ? 500 : 600}
            lineClamp={expanded ? undefined : 1}
            style={{ overflowWrap: 'anywhere' }}
          >
            <ServiceText>{task.title ?? ''}</ServiceText>
          </Text>
          <Badge size="sm" variant="light" color={STATUS_COLOR[task.status ?? ''] ?? 'gray'} style={{ flexShrink: 0 }}>
            {inboxStatusLabel(task.status)}
          </Badge>
        </Group>
        <Text size="xs" c="dimmed">
          {taskAge(task.created_at)}
        </Text>
      </UnstyledButton>
      {expanded && (
        <Stack gap="xs">
          {task.goal_title && (
            <Text size="xs" c="dimmed">
              {translate('Goal:')} <ServiceText>{task.goal_title}</ServiceText>
            </Text>
          )}
          {task.status === 'needs_input' && (
            <Text size="sm">{translate('This task needs your input to finish. Open it in chat to continue.')}</Text>
          )}
          {task.status === 'needs_input' && task.workflow_id && (
            <Button size="compact-sm" variant="light" onClick={() => navigate(mobile ? '/m/workflows' : '/workflows')}>
              {translate('Review the paused step')}
            </Button>
          )}
          {result && task.status !== 'needs_input' && (
            <ScrollArea.Autosize mah={180}>
              <Text size="sm" component="div">
                <Markdown>{result}</Markdown>
              </Text>
            </ScrollArea.Autosize>
          )}
          {error && (
            <Text size="sm" c="red.7">
              <ServiceText>{error}</ServiceText>
            </Text>
          )}
          {failure && (
            <Text size="sm" c="red.7" role="alert">
              {failure}
            </Text>
          )}
          <Group gap="xs">
            {isActive(task) && (
              <Button size="compact-sm" variant="default" loading={busy} onClick={() => void cancel()}>
                {translate('Cancel')}
              </Button>
            )}
            {(isFinished(task) || task.status === 'cancelled') && (
              <Button size="compact-sm" variant="subtle" onClick={() => navigate(mobile ? `/m/tasks/${task.id}` : `/tasks/${task.id}`)}>
                {translate('View full result')}
              </Button>
            )}
          </Group>
        </Stack>
      )}
    </Stack>
  );
}

function Group_({
  title,
  tasks,
  ...rest
}: {
  title: string;
  tasks: AgentTask[];
  expanded: number | null;
  onToggle(t: AgentTask): void;
  onChanged(): void;
  onLeave(): void;
}) {
  if (tasks.length === 0) return null;
  return (
    <Stack gap={0}>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase" px="md" pt="sm">
        {title}
      </Text>
      {tasks.map((task) => (
        <TaskRow
          key={task.id}
          task={task}
          expanded={rest.expanded === task.id}
          onToggle={() => rest.onToggle(task)}
          onChanged={rest.onChanged}
          onLeave={rest.onLeave}
        />
      ))}
    </Stack>
  );
}

/** The top bar's background tasks: what runs, what is ready, and what finished lately. */
export default function TasksInbox() {
  const [opened, setOpened] = useState(false);
  const [expanded, setExpanded] = useState<number | null>(null);
  const queryClient = useQueryClient();
  const { tasks, counts, toasts, dismissToast } = useTaskFeed(opened, () => setOpened(true));
  const list = tasks.data ?? [];
  const groups = groupTasks(list);
  const c = counts.data ?? { unread: 0, active: 0 };
  const badge = c.unread + c.active;
  const hint = inboxHint(c);
  const reload = () => {
    void queryClient.invalidateQueries({ queryKey: agentKeys.tasks, exact: true });
    void queryClient.invalidateQueries({ queryKey: agentKeys.counts, exact: true });
  };
  const toggleOpen = () => {
    if (!opened) {
      askNotificationPermission();
      setExpanded(null);
      reload();
    }
    setOpened((o) => !o);
  };
  const toggleRow = (task: AgentTask) => {
    const opening = expanded !== task.id;
    setExpanded(opening ? task.id : null);
    if (opening && isFinished(task) && !task.read_at) void markTaskRead(task.id).then(reload, () => undefined);
  };
  const readAll = () => void markAllTasksRead().then(reload, () => undefined);

  return (
    <>
      <Popover opened={opened} onChange={setOpened} position="bottom-end" width={380} shadow="lg" withArrow>
        <Popover.Target>
          <Indicator label={badge > 99 ? '99+' : badge} size={16} disabled={badge === 0} color="violet" offset={6}>
            <ActionIcon
              variant="subtle"
              color="gray"
              size="lg"
              title={hint}
              aria-label={hint}
              onClick={toggleOpen}
              data-testid="tasks-inbox"
            >
              <IconChecklist size={20} stroke={1.7} />
            </ActionIcon>
          </Indicator>
        </Popover.Target>
        <Popover.Dropdown p={0}>
          <Group justify="space-between" px="md" py="sm">
            <Text fw={600}>{translate('Background tasks')}</Text>
            {c.unread > 0 && (
              <Button size="compact-sm" variant="subtle" onClick={readAll}>
                {translate('Mark all read')}
              </Button>
            )}
          </Group>
          <Divider />
          {tasks.isPending ? (
            <Group justify="center" p="lg">
              <Loader size="sm" />
            </Group>
          ) : tasks.isError ? (
            <Alert color="red" variant="light" radius={0}>
              {tasks.error.message}
            </Alert>
          ) : list.length === 0 ? (
            <Text size="sm" c="dimmed" p="md">
              {translate('Ask Nuvo to "Run in background" to delegate work.')}
            </Text>
          ) : (
            <ScrollArea.Autosize mah={460} type="auto">
              <Stack gap={0} pb="sm">
                <Group_
                  title={translate('Active')}
                  tasks={groups.active}
                  expanded={expanded}
                  onToggle={toggleRow}
                  onChanged={reload}
                  onLeave={() => setOpened(false)}
                />
                <Group_
                  title={translate('Ready for you')}
                  tasks={groups.ready}
                  expanded={expanded}
                  onToggle={toggleRow}
                  onChanged={reload}
                  onLeave={() => setOpened(false)}
                />
                <Group_
                  title={translate('Recent')}
                  tasks={groups.recent}
                  expanded={expanded}
                  onToggle={toggleRow}
                  onChanged={reload}
                  onLeave={() => setOpened(false)}
                />
              </Stack>
            </ScrollArea.Autosize>
          )}
        </Popover.Dropdown>
      </Popover>
      {toasts.length > 0 && (
        <Portal>
          <Stack gap="xs" style={{ position: 'fixed', right: 16, bottom: 16, zIndex: 400, width: 320 }}>
            {toasts.map((toast) => (
              <Notification
                key={toast.tag}
                title={toast.title}
                color="violet"
                onClose={() => dismissToast(toast.tag)}
                closeButtonProps={{ 'aria-label': translate('Close') }}
                data-testid="task-notice"
                onClick={() => {
                  dismissToast(toast.tag);
                  setOpened(true);
                }}
                style={{ cursor: 'pointer' }}
              >
                <ServiceText>{toast.body}</ServiceText>
              </Notification>
            ))}
          </Stack>
        </Portal>
      )}
    </>
  );
}
