import { Alert, Badge, Button, Card, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { IconArrowLeft } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { agentKeys, cancelTask, fetchTask } from './agentApi';
import { detailStatusLabel, errorLine, isActive, resultOf } from './tasks.logic';

export const DETAIL_POLL_MS = 5000;

/** One background task: what was asked, and its result or error, reloaded while it works. */
export default function TaskDetail() {
  const id = Number(useParams().id);
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const query = useQuery({
    queryKey: agentKeys.task(id),
    queryFn: () => fetchTask(id),
    enabled: Number.isSafeInteger(id) && id > 0,
    refetchInterval: (q) => (q.state.data && isActive(q.state.data) ? DETAIL_POLL_MS : false),
  });
  const task = query.data;
  const back = () => (window.history.length > 1 ? navigate(-1) : navigate('/m/nuvo'));
  const cancel = async () => {
    setBusy(true);
    setFailure(null);
    try {
      await cancelTask(id);
      await queryClient.invalidateQueries({ queryKey: agentKeys.task(id) });
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not cancel this task.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Stack maw={760} gap="md">
      <Group>
        <Button variant="subtle" leftSection={<IconArrowLeft size={16} />} onClick={back}>
          {translate('Back')}
        </Button>
      </Group>
      {query.isPending ? (
        <Group justify="center" p="xl">
          <Loader />
        </Group>
      ) : query.isError ? (
        <Alert color="red" variant="light" role="alert">
          {query.error.message}
        </Alert>
      ) : task ? (
        <Stack gap="md">
          <Group justify="space-between" align="flex-start" wrap="nowrap">
            <Title order={2} style={{ overflowWrap: 'anywhere' }}>
              <ServiceText>{task.title ?? ''}</ServiceText>
            </Title>
            <Badge variant="light" size="lg" data-testid="task-status">
              {detailStatusLabel(task.status)}
            </Badge>
          </Group>
          {isActive(task) && (
            <Alert color="violet" variant="light" icon={<Loader size="xs" />}>
              {translate('Working on it. Pulls in fresh data every 5 seconds, feel free to leave and come back.')}
            </Alert>
          )}
          {task.prompt && (
            <Card withBorder radius="md">
              <Text size="sm" fw={600} mb={4}>
                {translate('You asked')}
              </Text>
              <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
                <ServiceText>{task.prompt}</ServiceText>
              </Text>
            </Card>
          )}
          {resultOf(task) && (
            <Card withBorder radius="md">
              <Text size="sm" fw={600} mb={4}>
                {translate('Result')}
              </Text>
              <Text size="sm" component="div">
                <Markdown>{resultOf(task)}</Markdown>
              </Text>
            </Card>
          )}
          {errorLine(task) && (
            <Alert color="red" variant="light" title={translate('This task hit an error')}>
              <ServiceText>{errorLine(task)}</ServiceText>
            </Alert>
          )}
          {failure && (
            <Text c="red.7" size="sm" role="alert">
              {failure}
            </Text>
          )}
          {isActive(task) && (
            <Group>
              <Button variant="default" color="red" loading={busy} onClick={() => void cancel()}>
                {translate('Cancel this task')}
              </Button>
            </Group>
          )}
        </Stack>
      ) : null}
    </Stack>
  );
}
