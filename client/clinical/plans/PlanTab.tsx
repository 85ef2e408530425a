import { Alert, Badge, Button, Card, Group, Loader, Stack, Text, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import * as api from './api';
import { ApplyTemplateModal } from './ApplyTemplateModal';
import { DraftReview } from './DraftReview';
import { GoalCard } from './GoalCard';
import { EMPTY_GOAL, GoalForm, type GoalFormValue } from './GoalForm';
import { applyDraft, wordLabel } from './plan.logic';
import { PlanHistory } from './PlanHistory';
import { planStashKey, usePlanStash } from './planStash';
import { SignPlanModal } from './SignPlanModal';
import type { PlanDraft, PlanView } from './types';
import { useOnline } from './useOnline';

/** The chart's Plan tab: one current plan with measurable goals, its review, signing and versions. */
export default function PlanTab({ patient }: ChartPanelProps) {
  const patientId = patient.id;
  const queryClient = useQueryClient();
  const { therapist } = useAuth();
  const online = useOnline();
  const { confirm, dialogs } = useDialogs();
  const plan = useQuery({ queryKey: api.planKeys.plan(patientId), queryFn: ({ signal }) => api.fetchPlan(patientId, signal) });
  const [goalForm, setGoalForm] = useState<GoalFormValue | null>(null);
  const [draft, setDraft] = useState<PlanDraft | null>(null);
  const [touched, setTouched] = useState(false);
  const [signing, setSigning] = useState(false);
  const [templates, setTemplates] = useState(false);
  const [summary, setSummary] = useState<string | null>(null);
  const stashValue = useMemo(() => ({ draft, goalForm }), [draft, goalForm]);
  const stash = usePlanStash(planStashKey(therapist?.id, patientId), stashValue, touched);

  const reload = () => queryClient.invalidateQueries({ queryKey: api.planKeys.plan(patientId) });
  /** After every successful write: the list reloads and the stash is spent. */
  const written = () => {
    stash.clear();
    setTouched(false);
    void reload();
  };
  const create = useMutation({ mutationFn: (text: string) => api.createPlan(patientId, text), onSuccess: written });
  const review = useMutation({ mutationFn: (id: number) => api.reviewPlan(id), onSuccess: written });
  const unlock = useMutation({ mutationFn: (id: number) => api.unlockPlan(id), onSuccess: written });
  const version = useMutation({ mutationFn: (id: number) => api.newVersion(id), onSuccess: written });
  const saveSummary = useMutation({
    mutationFn: ({ id, text }: { id: number; text: string }) => api.updateSummary(id, text),
    onSuccess: () => {
      setSummary(null);
      written();
    },
  });
  const requestDraft = useMutation({
    mutationFn: () => api.draftPlan(patientId),
    onSuccess: (answer) => {
      setDraft(answer);
      setTouched(true);
    },
  });
  const addGoal = useMutation({
    mutationFn: ({ id, goal }: { id: number; goal: GoalFormValue }) => api.addGoal(id, goal),
    onSuccess: () => {
      setGoalForm(null);
      written();
    },
  });
  const apply = useMutation({
    mutationFn: ({ current, value }: { current: number | null; value: PlanDraft }) =>
      applyDraft(value, current, {
        createPlan: async (text) => (await api.createPlan(patientId, text)).plan.id,
        addGoal: api.addGoal,
      }),
    onSuccess: () => {
      setDraft(null);
      written();
    },
    // Goals added before a failure are on the plan now; show them.
    onError: () => void reload(),
  });

  if (plan.isPending)
    return (
      <Group gap="xs">
        <Loader size="sm" />
        <Text size="sm" c="dimmed">
          {translate('Loading…')}
        </Text>
      </Group>
    );
  if (plan.isError) return <LoadFailed message={plan.error.message} onRetry={() => void plan.refetch()} />;

  const view: PlanView = plan.data;
  const current = view.plan;
  const signed = current?.status === 'signed';
  const actionError = [create, review, unlock, version, requestDraft, saveSummary].find((m) => m.error)?.error?.message ?? null;

  const startNewVersion = async (id: number) => {
    const ok = await confirm({
      title: translate('New version'),
      message: translate('Archive this plan and start a new version? Goals carry over; the old version is kept for your records.'),
      confirmLabel: translate('New version'),
    });
    if (ok) version.mutate(id);
  };

  const recoveredBanner = stash.recovered && !signed && (
    <Alert color="blue" variant="light" title={translate('Unsaved treatment-plan edits recovered')}>
      <Group gap="xs">
        <Button
          size="xs"
          onClick={() => {
            setDraft(stash.recovered?.draft ?? null);
            setGoalForm(stash.recovered?.goalForm ?? null);
            stash.dismiss();
          }}
        >
          {translate('Restore')}
        </Button>
        <Button size="xs" variant="default" onClick={stash.clear}>
          {translate('Discard')}
        </Button>
      </Group>
    </Alert>
  );

  const draftPanel = draft && (
    <DraftReview
      draft={draft}
      hasPlan={current !== null}
      applying={apply.isPending}
      error={apply.error?.message ?? null}
      onApply={() => apply.mutate({ current: current?.id ?? null, value: draft })}
      onDiscard={() => {
        setDraft(null);
        setTouched(true);
      }}
    />
  );

  if (!current) {
    return (
      <Stack gap="md" data-testid="plan-tab">
        {recoveredBanner}
        <Card withBorder radius="md" padding="lg">
          <Stack gap="sm">
            <Title order={3} size="h4">
              {translate('Treatment plan')}
            </Title>
            <Text c="dimmed">{translate('No treatment plan yet.')}</Text>
            {view.legacy_treatment_goals && (
              <Card withBorder radius="sm" padding="sm">
                <Text size="xs" fw={600} c="dimmed">
                  {translate('Existing goals (legacy)')}
                </Text>
                <Text size="sm">
                  <ServiceText>{view.legacy_treatment_goals}</ServiceText>
                </Text>
                <Button
                  mt="xs"
                  size="xs"
                  variant="light"
                  loading={create.isPending}
                  onClick={() => create.mutate(view.legacy_treatment_goals ?? '')}
                >
                  {translate('Start plan from these notes')}
                </Button>
              </Card>
            )}
            <Group gap="xs">
              <Button loading={create.isPending} onClick={() => create.mutate('')}>
                {translate('Create treatment plan')}
              </Button>
              <Button variant="light" loading={requestDraft.isPending} onClick={() => requestDraft.mutate()}>
                {translate('✨ AI draft')}
              </Button>
            </Group>
            {actionError && (
              <Text size="sm" c="red" role="alert">
                {actionError}
              </Text>
            )}
          </Stack>
        </Card>
        {draftPanel}
        {dialogs}
      </Stack>
    );
  }

  return (
    <Stack gap="md" data-testid="plan-tab">
      {recoveredBanner}
      <Card withBorder radius="md" padding="lg">
        <Stack gap="sm">
          <Group justify="space-between" align="flex-start" wrap="wrap" gap="sm">
            <Stack gap={4}>
              <Group gap="xs">
                <Title order={3} size="h4">
                  {translate('Treatment plan')}
                </Title>
                <Badge variant="light" color={signed ? 'teal' : 'gray'} data-testid="plan-status">
                  {wordLabel(current.status)}
                </Badge>
                {view.review_due && (
                  <Badge color="orange" variant="filled">
                    {translate('Due for review')}
                  </Badge>
                )}
                {!online && (
                  <Badge color="gray" variant="outline">
                    {translate('Offline · saved locally')}
                  </Badge>
                )}
              </Group>
              <Text size="sm" c="dimmed">
                {translate('Started {date}', { date: formatCalendarDate(current.start_date) })}{' '}
                {current.last_reviewed_at
                  ? `· ${translate('reviewed {date}', { date: formatInstant(current.last_reviewed_at, { dateStyle: 'medium' }) })}`
                  : translate('· not yet reviewed')}
                {current.review_due_date && (
                  <>
                    {' · '}
                    <Text span size="sm" fw={view.review_due ? 700 : undefined} c={view.review_due ? 'orange' : undefined}>
                      {translate('review due {date}', { date: formatCalendarDate(current.review_due_date) })}
                    </Text>
                  </>
                )}
              </Text>
            </Stack>
            <Group gap="xs" wrap="wrap">
              <Button size="xs" variant="default" disabled={signed} onClick={() => setTemplates(true)}>
                {translate('Apply template')}
              </Button>
              <Button size="xs" variant="light" disabled={signed} loading={requestDraft.isPending} onClick={() => requestDraft.mutate()}>
                {translate('✨ AI draft')}
              </Button>
              {!signed && (
                <Button size="xs" variant="default" loading={review.isPending} onClick={() => review.mutate(current.id)}>
                  {translate('Mark reviewed')}
                </Button>
              )}
              <Button size="xs" variant="default" loading={version.isPending} onClick={() => void startNewVersion(current.id)}>
                {translate('New version')}
              </Button>
              {signed ? (
                <Button size="xs" color="orange" variant="light" loading={unlock.isPending} onClick={() => unlock.mutate(current.id)}>
                  {translate('Unlock')}
                </Button>
              ) : (
                <Button size="xs" onClick={() => setSigning(true)}>
                  {translate('Sign & lock')}
                </Button>
              )}
            </Group>
          </Group>
          {signed && (
            <Alert color="teal" variant="light" data-testid="signed-banner">
              {translate('Signed & locked')}
              {view.signed_by_name ? translate(' by {name}', { name: view.signed_by_name }) : ''}
              {current.signed_at ? ` · ${formatInstant(current.signed_at)}` : ''}
              {translate('. Unlock to edit, or start a new version.')}
            </Alert>
          )}
          {summary !== null ? (
            <Stack gap="xs">
              <Textarea
                autosize
                minRows={2}
                value={summary}
                onChange={(e) => setSummary(e.currentTarget.value)}
                aria-label={translate('Plan summary')}
              />
              <Group gap="xs">
                <Button size="xs" loading={saveSummary.isPending} onClick={() => saveSummary.mutate({ id: current.id, text: summary })}>
                  {translate('Save summary')}
                </Button>
                <Button size="xs" variant="default" onClick={() => setSummary(null)}>
                  {translate('Cancel')}
                </Button>
              </Group>
            </Stack>
          ) : (
            <Group gap="xs" align="flex-start" wrap="nowrap">
              <Text size="sm" c={current.summary ? undefined : 'dimmed'} style={{ flex: 1, minWidth: 0 }}>
                {current.summary ? <ServiceText>{current.summary}</ServiceText> : translate('No summary yet.')}
              </Text>
              {!signed && (
                <Button size="compact-xs" variant="subtle" onClick={() => setSummary(current.summary)}>
                  {translate('Edit summary')}
                </Button>
              )}
            </Group>
          )}
          {actionError && (
            <Text size="sm" c="red" role="alert">
              {actionError}
            </Text>
          )}
        </Stack>
      </Card>

      {draftPanel}

      <Stack gap="sm">
        <Group justify="space-between">
          <Title order={4} size="h5">
            {translate('Goals')}
          </Title>
          {!signed && !goalForm && (
            <Button size="xs" variant="light" onClick={() => setGoalForm(EMPTY_GOAL)}>
              {translate('+ Add goal')}
            </Button>
          )}
        </Group>
        {goalForm && !signed && (
          <GoalForm
            value={goalForm}
            onChange={(next) => {
              setGoalForm(next);
              setTouched(true);
            }}
            onSubmit={() => addGoal.mutate({ id: current.id, goal: goalForm })}
            onCancel={() => setGoalForm(null)}
            saving={addGoal.isPending}
            error={addGoal.error?.message ?? null}
          />
        )}
        {view.goals.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No goals yet. Add one or generate an AI draft.')}
          </Text>
        )}
        {view.goals.map((goal) => (
          <GoalCard key={goal.id} goal={goal} planId={current.id} locked={signed} onChanged={written} />
        ))}
      </Stack>

      <PlanHistory revisions={view.revisions} archived={view.archived_plans} />
      <SignPlanModal
        planId={current.id}
        opened={signing}
        onClose={() => setSigning(false)}
        onSigned={() => {
          setSigning(false);
          written();
        }}
      />
      <ApplyTemplateModal planId={current.id} opened={templates} onClose={() => setTemplates(false)} onApplied={written} />
      {dialogs}
    </Stack>
  );
}
