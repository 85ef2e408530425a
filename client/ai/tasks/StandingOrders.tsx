import { Alert, Badge, Button, Card, Checkbox, Group, Loader, Select, Stack, Text, Textarea, TextInput, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { agentKeys, archiveGoal, createGoal, fetchGoals, patchGoal, runGoal } from './agentApi';
import {
  actionConfigOf,
  actionSummary,
  CADENCE_LABELS,
  CADENCES,
  type Cadence,
  checkedAt,
  type Goal,
  WORKFLOW_KEYS,
  WORKFLOW_LABELS,
  type WorkflowKey,
} from './workflows.logic';

interface ActionsForm {
  createTask: boolean;
  draftOutreach: boolean;
  workflow: WorkflowKey | null;
}

function ActionFields({ value, onChange }: { value: ActionsForm; onChange(next: ActionsForm): void }) {
  return (
    <Stack gap={6}>
      <Text size="sm" fw={600}>
        {translate('When this fires')}
      </Text>
      <Checkbox
        label={translate('Create a chart task')}
        checked={value.createTask}
        onChange={(e) => onChange({ ...value, createTask: e.currentTarget.checked })}
      />
      <Checkbox
        label={translate('Draft outreach for approval')}
        checked={value.draftOutreach}
        onChange={(e) => onChange({ ...value, draftOutreach: e.currentTarget.checked })}
      />
      <Checkbox
        label={translate('Start a workflow')}
        checked={value.workflow !== null}
        onChange={(e) => onChange({ ...value, workflow: e.currentTarget.checked ? 'quarterly_review' : null })}
      />
      {value.workflow && (
        <Select
          aria-label={translate('Workflow')}
          value={value.workflow}
          allowDeselect={false}
          onChange={(v) => onChange({ ...value, workflow: (v as WorkflowKey) ?? 'quarterly_review' })}
          data={WORKFLOW_KEYS.map((key) => ({ value: key, label: translate(WORKFLOW_LABELS[key]) }))}
        />
      )}
      <Text size="xs" c="dimmed">
        {translate('Default is alert-only. Client-facing actions are approval-gated — never auto-sent.')}
      </Text>
    </Stack>
  );
}

const formOf = (goal: Goal): ActionsForm => ({
  createTask: goal.action_config?.create_task === true,
  draftOutreach: goal.action_config?.draft_outreach === true,
  workflow: (WORKFLOW_KEYS as readonly string[]).includes(String(goal.action_config?.start_workflow))
    ? (goal.action_config!.start_workflow as WorkflowKey)
    : null,
});

function NewOrder({ onDone }: { onDone(): void }) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [cadence, setCadence] = useState<Cadence>('daily');
  const [actions, setActions] = useState<ActionsForm>({ createTask: false, draftOutreach: false, workflow: null });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (!title.trim() || !description.trim()) {
      setError(translate('Add a title and what Nuvo should watch for.'));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await createGoal({ title: title.trim(), description: description.trim(), cadence, action_config: actionConfigOf(actions) });
      onDone();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not create'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card withBorder radius="md">
      <Stack gap="sm">
        <TextInput
          maxLength={120}
          placeholder={translate('Title (e.g. Keep assessments current)')}
          aria-label={translate('Title')}
          value={title}
          onChange={(e) => setTitle(e.currentTarget.value)}
        />
        <Textarea
          maxLength={1000}
          autosize
          minRows={2}
          placeholder={translate("What should Nuvo watch for? Stay quiet if all's well.")}
          aria-label={translate('Description')}
          value={description}
          onChange={(e) => setDescription(e.currentTarget.value)}
        />
        <Select
          aria-label={translate('Cadence')}
          value={cadence}
          allowDeselect={false}
          onChange={(v) => setCadence((v as Cadence) ?? 'daily')}
          data={CADENCES.map((c) => ({ value: c, label: translate(CADENCE_LABELS[c]) }))}
        />
        <ActionFields value={actions} onChange={setActions} />
        {error && (
          <Text size="sm" c="red.7" role="alert">
            {error}
          </Text>
        )}
        <Group>
          <Button loading={busy} onClick={() => void submit()}>
            {translate('Create')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}

function OrderCard({ goal, onChanged }: { goal: Goal; onChanged(): void }) {
  const { confirm, dialogs } = useDialogs();
  const [editing, setEditing] = useState(false);
  const [actions, setActions] = useState<ActionsForm>(formOf(goal));
  const [checking, setChecking] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = async (call: () => Promise<unknown>) => {
    setFailure(null);
    try {
      await call();
      onChanged();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not update this standing order.'));
    }
  };
  const cadence = CADENCE_LABELS[goal.cadence as Cadence];
  return (
    <Card withBorder radius="md" data-testid="standing-order">
      <Stack gap={6}>
        <Group gap="xs">
          <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
            <ServiceText>{goal.title ?? ''}</ServiceText>
          </Text>
          <Badge size="sm" variant="light">
            {cadence ? translate(cadence) : (goal.cadence ?? '')}
          </Badge>
          {goal.status === 'paused' && (
            <Badge size="sm" color="gray">
              {translate('paused')}
            </Badge>
          )}
        </Group>
        <Text size="sm" c="dimmed" style={{ overflowWrap: 'anywhere' }}>
          <ServiceText>{goal.description ?? ''}</ServiceText>
        </Text>
        <Text size="xs" c="dimmed">
          {goal.latest_run?.created_at
            ? `${translate('✓ All clear as of')} ${checkedAt(goal.latest_run.created_at)}`
            : translate('Not checked yet')}
          {goal.latest_run?.outcome && goal.latest_run.outcome !== 'clear' && goal.latest_run.detail ? ` · ${goal.latest_run.detail}` : ''}
        </Text>
        <Text size="sm">
          {translate('On finding')}: {actionSummary(goal.action_config)}
        </Text>
        {editing && <ActionFields value={actions} onChange={setActions} />}
        {failure && (
          <Text size="sm" c="red.7" role="alert">
            {failure}
          </Text>
        )}
        <Group gap="xs">
          {editing ? (
            <Button
              size="compact-sm"
              onClick={() => void run(() => patchGoal(goal.id, { action_config: actionConfigOf(actions) })).then(() => setEditing(false))}
            >
              {translate('Save actions')}
            </Button>
          ) : (
            <Button size="compact-sm" variant="default" onClick={() => setEditing(true)}>
              {translate('Edit')}
            </Button>
          )}
          <Button
            size="compact-sm"
            variant="default"
            disabled={checking}
            onClick={() => {
              setChecking(true);
              void run(() => runGoal(goal.id)).finally(() => setChecking(false));
            }}
          >
            {checking ? translate('Checking…') : translate('Check now')}
          </Button>
          <Button
            size="compact-sm"
            variant="default"
            onClick={() => void run(() => patchGoal(goal.id, { status: goal.status === 'paused' ? 'active' : 'paused' }))}
          >
            {goal.status === 'paused' ? translate('Resume') : translate('Pause')}
          </Button>
          <Button
            size="compact-sm"
            variant="subtle"
            color="red"
            onClick={() =>
              void confirm({
                title: translate('Archive'),
                message: translate('Archive this standing order?'),
                confirmLabel: translate('Archive'),
                danger: true,
              }).then((ok) => (ok ? run(() => archiveGoal(goal.id)) : undefined))
            }
          >
            {translate('Archive')}
          </Button>
        </Group>
      </Stack>
      {dialogs}
    </Card>
  );
}

/** Conditions Nuvo watches for on a cadence, and what it may do when one fires. */
export function StandingOrders() {
  const queryClient = useQueryClient();
  const [adding, setAdding] = useState(false);
  const query = useQuery({ queryKey: agentKeys.goals, queryFn: fetchGoals });
  const reload = () => void queryClient.invalidateQueries({ queryKey: agentKeys.goals });
  return (
    <Stack gap="md">
      <Group justify="space-between">
        <div>
          <Title order={3}>{translate('Standing Orders')}</Title>
          <Text size="sm" c="dimmed">
            {translate('Nuvo pursues these in the background.')}
          </Text>
        </div>
        <Button variant="light" onClick={() => setAdding((a) => !a)}>
          {translate('+ New')}
        </Button>
      </Group>
      {adding && (
        <NewOrder
          onDone={() => {
            setAdding(false);
            reload();
          }}
        />
      )}
      {query.isPending ? (
        <Loader size="sm" />
      ) : query.isError ? (
        <Alert color="red" variant="light">
          {query.error.message}
        </Alert>
      ) : query.data.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No standing orders yet.')}
        </Text>
      ) : (
        query.data.map((goal) => <OrderCard key={goal.id} goal={goal} onChanged={reload} />)
      )}
    </Stack>
  );
}
