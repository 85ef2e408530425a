import { Alert, Badge, Button, Card, Group, Stack, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { RequestError } from '../../core/api';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { advanceWorkflow, fetchWorkflow, resolveWorkflow, riskKeys, startWorkflow } from './api';
import { RiskLevelPanel } from './RiskLevelPanel';
import { canResolve, nextStage, STAGE_LABEL, workflowStages, type Stage } from './risk.logic';
import { SafeTPanel } from './SafeTPanel';
import { SafetyPlanPanel } from './SafetyPlanPanel';
import { CrisisLines, LoadError, Loading, RiskNotice } from './shared';
import type { WorkflowAnswer } from './types';
import { refreshCurrentRisk } from '../../core/ui/currentRisk';

const ADVANCE_LABEL: Partial<Record<Stage, (preLicensed: boolean) => string>> = {
  screen: () => translate('SAFE-T done → confirm risk level'),
  severity: () => translate('Risk level set → build safety plan'),
  safety_plan: (pre) => (pre ? translate('Safety plan done → supervisor sign-off') : translate('Safety plan done → follow-up')),
};

const isSupervisorRefusal = (error: unknown) =>
  error instanceof RequestError &&
  typeof error.body === 'object' &&
  error.body !== null &&
  (error.body as { code?: unknown }).code === 'supervisor_review_required';

/** A guided crisis workflow: screen → risk level → safety plan → [supervisor] → follow-up → resolved. */
export function CrisisWorkflowPanel({ patientId }: { patientId: number }) {
  const query = useQuery({ queryKey: riskKeys.workflow(patientId), queryFn: ({ signal }) => fetchWorkflow(patientId, signal) });
  const queryClient = useQueryClient();
  const [reviewer, setReviewer] = useState('');
  // Only the service's answer moves the stage: a failed call leaves the workflow where it was.
  const apply = (answer: WorkflowAnswer) => {
    queryClient.setQueryData(riskKeys.workflow(patientId), answer);
    return refreshCurrentRisk(queryClient);
  };
  const start = useMutation({ mutationFn: () => startWorkflow(patientId), onSuccess: apply });
  const advance = useMutation({
    mutationFn: (args: { id: number; body: Record<string, unknown> }) => advanceWorkflow(args.id, args.body),
    onSuccess: apply,
  });
  const resolve = useMutation({ mutationFn: (id: number) => resolveWorkflow(id), onSuccess: apply });

  const banner = (
    <Alert color="red" variant="filled" title={translate('If there is imminent danger, call 911 or 988 now')}>
      <CrisisLines compact />
    </Alert>
  );
  if (query.isPending)
    return (
      <Stack>
        {banner}
        <Loading />
      </Stack>
    );
  if (query.isError)
    return (
      <Stack>
        {banner}
        <LoadError error={query.error} />
      </Stack>
    );
  const { workflow, context } = query.data;
  const preLicensed = context.is_pre_licensed;
  const stages = workflowStages(preLicensed);
  const open = workflow && workflow.status === 'open' ? workflow : null;
  const sequence = preLicensed
    ? translate('screen → risk level → safety plan → supervisor sign-off → follow-up')
    : translate('screen → risk level → safety plan → follow-up');

  return (
    <Stack gap="md" data-testid="workflow-panel">
      <Title order={3}>{translate('Crisis Workflow')}</Title>
      {banner}
      {!open ? (
        <Card withBorder>
          <Stack gap="sm">
            <Text fw={600}>
              {workflow?.resolved_at
                ? translate('Last crisis workflow resolved {date}.', { date: formatInstant(workflow.resolved_at, { dateStyle: 'medium' }) })
                : translate('No open crisis workflow.')}
            </Text>
            <Text size="sm">
              {translate('Start a guided workflow when risk surfaces — Nuvo walks you through {steps}.', { steps: sequence })}
            </Text>
            {start.error && <LoadError error={start.error} />}
            <Group>
              <Button color="red" onClick={() => start.mutate()} loading={start.isPending}>
                {translate('Start crisis workflow')}
              </Button>
            </Group>
          </Stack>
        </Card>
      ) : (
        <Stack gap="md">
          <Group gap="xs" data-testid="stage-chips">
            {stages.map((stage, index) => {
              const current = stages.indexOf(open.stage);
              const done = index < current;
              return (
                <Badge
                  key={stage}
                  variant={stage === open.stage ? 'filled' : 'light'}
                  color={done ? 'teal' : stage === open.stage ? 'red' : 'gray'}
                  data-current={stage === open.stage || undefined}
                >
                  {done ? '✓ ' : ''}
                  {translate(STAGE_LABEL[stage])}
                </Badge>
              );
            })}
          </Group>
          {context.next_action && (
            <Card withBorder>
              <Text fw={600}>{translate('Next: {label}', { label: context.next_action.label })}</Text>
              <Text size="sm">
                <ServiceText>{context.next_action.instruction}</ServiceText>
              </Text>
            </Card>
          )}
          {open.stage === 'screen' && <SafeTPanel patientId={patientId} embedded />}
          {open.stage === 'severity' && <RiskLevelPanel patientId={patientId} embedded />}
          {open.stage === 'safety_plan' && <SafetyPlanPanel patientId={patientId} embedded />}
          {open.stage === 'supervisor_review' && (
            <Card withBorder data-testid="supervisor-stage">
              <Stack gap="sm">
                <Text fw={600}>{translate('Supervisor sign-off required')}</Text>
                <TextInput label={translate('Supervisor name')} value={reviewer} onChange={(e) => setReviewer(e.currentTarget.value)} />
                <Group>
                  <Button
                    disabled={!reviewer.trim()}
                    loading={advance.isPending}
                    onClick={() =>
                      advance.mutate({ id: open.id, body: { supervisor_reviewed: true, reviewer: reviewer.trim(), stage: 'follow_up' } })
                    }
                  >
                    {translate('Record supervisor sign-off')}
                  </Button>
                </Group>
              </Stack>
            </Card>
          )}
          {open.supervisor_reviewed_at && (
            <Text size="sm" c="teal">
              {translate('✓ Reviewed by {name} on {date}', {
                name: open.supervisor_reviewed_by ?? '',
                date: formatInstant(open.supervisor_reviewed_at, { dateStyle: 'medium' }),
              })}
            </Text>
          )}
          {ADVANCE_LABEL[open.stage] && (
            <Group>
              <Button
                variant="light"
                loading={advance.isPending}
                onClick={() => {
                  const next = nextStage(open.stage, preLicensed);
                  if (next) advance.mutate({ id: open.id, body: { stage: next } });
                }}
              >
                {ADVANCE_LABEL[open.stage]?.(preLicensed)}
              </Button>
            </Group>
          )}
          {open.stage === 'follow_up' && (
            <Card withBorder data-testid="follow-up-stage">
              <Stack gap="sm">
                {open.follow_up_task_id ? (
                  <Text c="teal">{translate('✓ Follow-up task created.')}</Text>
                ) : (
                  <Group>
                    <Button
                      variant="light"
                      loading={advance.isPending}
                      onClick={() => advance.mutate({ id: open.id, body: { create_follow_up: true } })}
                    >
                      {translate('+ Create follow-up task')}
                    </Button>
                  </Group>
                )}
                {!canResolve(preLicensed, open.supervisor_reviewed_at) && (
                  <Text size="sm" c="orange">
                    {translate('Supervisor sign-off is required before this can be resolved.')}
                  </Text>
                )}
                {resolve.error && (
                  <Alert color="red" variant="light" role="alert">
                    {isSupervisorRefusal(resolve.error)
                      ? translate('A supervisor must review this crisis before it can be closed.')
                      : resolve.error.message}
                  </Alert>
                )}
                <Group>
                  <Button
                    color="teal"
                    loading={resolve.isPending}
                    disabled={!canResolve(preLicensed, open.supervisor_reviewed_at)}
                    onClick={() => resolve.mutate(open.id)}
                  >
                    {translate('Resolve crisis workflow')}
                  </Button>
                </Group>
              </Stack>
            </Card>
          )}
          {advance.error && (
            <Alert color="red" variant="light" role="alert">
              {isSupervisorRefusal(advance.error)
                ? translate('A supervisor must review this crisis before it can be closed.')
                : advance.error.message}
            </Alert>
          )}
        </Stack>
      )}
      {workflow && (
        <Text size="xs" c="dimmed">
          {translate('Started {date} · from {source}', {
            date: formatInstant(workflow.created_at, { dateStyle: 'medium' }),
            source: workflow.trigger_source.replace(/_/g, ' '),
          })}
        </Text>
      )}
      <Text size="xs" c="dimmed">
        {translate('Nuvo guides; you decide. This is not emergency care.')}
      </Text>
      <RiskNotice />
    </Stack>
  );
}
