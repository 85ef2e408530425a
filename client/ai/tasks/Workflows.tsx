import { Alert, Badge, Button, Card, Group, Loader, Progress, SegmentedControl, Stack, Tabs, Text, Title } from '@mantine/core';
import { IconRoute } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useSearchParams } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { ActivityFeed } from './ActivityFeed';
import { agentKeys, approveStep, cancelWorkflow, fetchWorkflow, fetchWorkflows } from './agentApi';
import { StandingOrders } from './StandingOrders';
import { isLive, progressPercent, progressText, shownWorkflows, stepText, type Workflow, type WorkflowFilter } from './workflows.logic';

export const WORKFLOW_POLL_MS = 6000;

const STATUS_COLOR: Record<string, string> = { running: 'violet', paused: 'yellow', completed: 'teal', failed: 'red', cancelled: 'gray' };
const STEP_COLOR: Record<string, string> = { completed: 'teal', running: 'violet', failed: 'red', awaiting_approval: 'yellow' };

/** Each listed workflow loaded in full; a failed detail load keeps the list entry. */
async function loadWorkflows(filter: WorkflowFilter): Promise<Workflow[]> {
  const list = shownWorkflows(await fetchWorkflows(filter), filter);
  return Promise.all(
    list.map((w) =>
      fetchWorkflow(w.id).then(
        (full) => ({ ...w, ...full }),
        () => w,
      ),
    ),
  );
}

function WorkflowCard({ workflow, onChanged }: { workflow: Workflow; onChanged(): void }) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const act = async (call: () => Promise<unknown>) => {
    setBusy(true);
    setFailure(null);
    try {
      await call();
      onChanged();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not approve this step.'));
    } finally {
      setBusy(false);
    }
  };
  const working = translate('Working…');
  const steps = workflow.steps ?? [];
  return (
    <Card withBorder radius="md" padding="md" data-testid="workflow-card">
      <Stack gap="sm">
        <Group justify="space-between" wrap="nowrap">
          <Group gap="xs">
            <Badge variant="light" color={STATUS_COLOR[workflow.status ?? ''] ?? 'gray'}>
              {workflow.status ?? ''}
            </Badge>
            <Text size="xs" c="dimmed">
              {formatInstant(workflow.created_at)}
            </Text>
          </Group>
          <Text size="xs" c="dimmed">
            {progressText(workflow)}
          </Text>
        </Group>
        <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
          {workflow.label ? <ServiceText>{workflow.label}</ServiceText> : translate('Workflow')}
        </Text>
        <Progress value={progressPercent(steps)} size="sm" color="violet" aria-label={translate('Progress')} />
        <Stack gap={6}>
          {steps.map((step) => (
            <Group key={step.step_number} justify="space-between" wrap="nowrap" gap="xs" data-testid="workflow-step">
              <Group gap="xs" wrap="nowrap" style={{ minWidth: 0 }}>
                <Badge size="xs" variant="dot" color={STEP_COLOR[step.status ?? ''] ?? 'gray'}>
                  {step.step_number}
                </Badge>
                <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                  <ServiceText>{stepText(step)}</ServiceText>
                </Text>
              </Group>
              {step.status === 'awaiting_approval' ? (
                <Button size="compact-sm" disabled={busy} onClick={() => void act(() => approveStep(workflow.id, step.step_number))}>
                  {busy ? working : translate('Approve')}
                </Button>
              ) : (
                <Text size="xs" c="dimmed">
                  {(step.status ?? 'pending').replace(/_/g, ' ')}
                </Text>
              )}
            </Group>
          ))}
        </Stack>
        {workflow.error_message && (
          <Text size="sm" c="red.7">
            <ServiceText>
              {workflow.failure_kind ? `${workflow.failure_kind}: ${workflow.error_message}` : workflow.error_message}
            </ServiceText>
          </Text>
        )}
        {failure && (
          <Text size="sm" c="red.7" role="alert">
            {failure}
          </Text>
        )}
        {isLive(workflow) && (
          <Group gap="xs">
            {workflow.status === 'paused' && typeof workflow.current_step === 'number' && (
              <Button
                size="compact-sm"
                variant="light"
                disabled={busy}
                onClick={() => void act(() => approveStep(workflow.id, workflow.current_step!))}
              >
                {busy ? working : translate('Approve next step')}
              </Button>
            )}
            <Button size="compact-sm" variant="default" disabled={busy} onClick={() => void act(() => cancelWorkflow(workflow.id))}>
              {busy ? working : translate('Cancel')}
            </Button>
          </Group>
        )}
      </Stack>
    </Card>
  );
}

function WorkflowList() {
  const [filter, setFilter] = useState<WorkflowFilter>('active');
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: agentKeys.workflows(filter),
    queryFn: () => loadWorkflows(filter),
    refetchInterval: (q) => (q.state.data?.some(isLive) ? WORKFLOW_POLL_MS : false),
  });
  const reload = () => void queryClient.invalidateQueries({ queryKey: ['agent', 'workflows'] });
  const list = query.data ?? [];
  return (
    <Stack gap="md">
      <SegmentedControl
        w="fit-content"
        value={filter}
        onChange={(v) => setFilter(v as WorkflowFilter)}
        data={[
          { value: 'active', label: translate('Active') },
          { value: 'all', label: translate('All') },
          { value: 'completed', label: translate('Done') },
        ]}
      />
      {query.isPending ? (
        <Group justify="center" p="xl">
          <Loader />
        </Group>
      ) : query.isError ? (
        <Alert color="red" variant="light" role="alert">
          {query.error.message}
        </Alert>
      ) : list.length === 0 ? (
        <Card withBorder radius="md" p="xl">
          <Stack align="center" gap={4}>
            <IconRoute size={28} stroke={1.5} color="var(--mantine-color-dimmed)" />
            <Text fw={600}>{translate(filter === 'active' ? 'No active workflows' : 'No workflows')}</Text>
            <Text size="sm" c="dimmed">
              {translate('Ask Nuvo to run one from chat.')}
            </Text>
          </Stack>
        </Card>
      ) : (
        list.map((workflow) => <WorkflowCard key={workflow.id} workflow={workflow} onChanged={reload} />)
      )}
    </Stack>
  );
}

/** Multi-step routines with their paused steps, what Nuvo did, and the standing orders behind them. */
export default function Workflows() {
  const [params, setParams] = useSearchParams();
  const tab = params.get('tab') ?? 'workflows';
  return (
    <Stack maw={860} gap="md">
      <div>
        <Title order={2}>{translate('Workflows')}</Title>
        <Text c="dimmed" size="sm">
          {translate('Multi-step routines Nuvo runs — approve paused steps here.')}
        </Text>
      </div>
      <Tabs value={tab} onChange={(value) => setParams(value && value !== 'workflows' ? { tab: value } : {}, { replace: true })}>
        <Tabs.List>
          <Tabs.Tab value="workflows">{translate('Workflows')}</Tabs.Tab>
          <Tabs.Tab value="activity">{translate('Activity')}</Tabs.Tab>
          <Tabs.Tab value="standing-orders">{translate('Standing Orders')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="workflows" pt="md">
          <WorkflowList />
        </Tabs.Panel>
        <Tabs.Panel value="activity" pt="md">
          {tab === 'activity' && <ActivityFeed />}
        </Tabs.Panel>
        <Tabs.Panel value="standing-orders" pt="md">
          {tab === 'standing-orders' && <StandingOrders />}
        </Tabs.Panel>
      </Tabs>
    </Stack>
  );
}
