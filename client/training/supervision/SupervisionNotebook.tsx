import { Alert, Button, Card, Container, Grid, Group, Select, Skeleton, Stack, Text, Textarea, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { failureText } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { clinicianZone } from '../../core/home/home.logic';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ActionItems } from './ActionItems';
import {
  addItem,
  deleteActionItem,
  deleteFeedback,
  fetchNotebook,
  saveSession,
  setActionStatus,
  supervisionKeys,
  updateFeedback,
} from './api';
import { EarlierDiscussions } from './EarlierDiscussions';
import { MeetingDraft } from './MeetingDraft';
import { NotebookChat } from './NotebookChat';
import { NewTodos, OpenItems, QuickQuestion } from './NotebookParts';
import { ShareWithSupervisor } from './ShareWithSupervisor';
import {
  caseGroups,
  clearCompletedQuestion,
  defaultGroup,
  groupKeyOf,
  isOpenItem,
  NOTHING_TO_SAVE,
  pickerLabel,
  savePlan,
  todayIn,
  withoutNoise,
} from './supervision.logic';
import type { ActionItem, NewTodo } from './types';

type Status = { ok: boolean; text: string };

function Section({ title, children, label }: { title: string; label?: string; children: React.ReactNode }) {
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={label ?? title}>
      <Stack gap="sm">
        <Title order={3} fz={16}>
          {title}
        </Title>
        {children}
      </Stack>
    </Card>
  );
}

const EMPTY_FORM = { happened: '', questions: '', supervisorNotes: '' };

/** The supervisee's notebook: what to bring, what was said, what to do next, per client or general. */
export default function SupervisionNotebook() {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const notebook = useQuery({ queryKey: supervisionKeys.notebook, queryFn: ({ signal }) => fetchNotebook(signal) });
  const [picked, setPicked] = useState<string | null>(null);
  const [form, setForm] = useState(EMPTY_FORM);
  const [checked, setChecked] = useState<Set<number>>(new Set());
  const [todos, setTodos] = useState<NewTodo[]>([]);
  const [status, setStatus] = useState<Status | null>(null);
  const [saving, setSaving] = useState(false);
  // Toggled and removed to-dos show at once; the list reloads from the service afterwards.
  const [localActions, setLocalActions] = useState<Map<number, ActionItem | null>>(new Map());
  const reload = () => queryClient.invalidateQueries({ queryKey: supervisionKeys.notebook });

  const data = notebook.data;
  const items = useMemo(() => withoutNoise(data?.items ?? []), [data]);
  const actions = useMemo(
    () =>
      (data?.actions ?? []).flatMap((action) => {
        const local = localActions.get(action.id);
        return local === null ? [] : [local ?? action];
      }),
    [data, localActions],
  );
  const groups = useMemo(() => caseGroups(data?.clients ?? [], items, actions, data?.feedback ?? []), [data, items, actions]);
  const key = picked && groups.some((group) => group.key === picked) ? picked : defaultGroup(groups);
  const group = groups.find((entry) => entry.key === key) ?? null;
  const inGroup = <T extends { patient_id: number | null }>(rows: readonly T[]) => rows.filter((row) => groupKeyOf(row.patient_id) === key);
  const today = todayIn(clinicianZone(therapist));

  const pick = (next: string | null) => {
    setPicked(next);
    setForm(EMPTY_FORM);
    setChecked(new Set());
    setTodos([]);
    setStatus(null);
  };

  const quickQuestion = async (title: string) => {
    try {
      await addItem({ title, details: '', source: 'manual', priority: 'normal', patient_id: group?.patientId ?? null });
      await reload();
      return true;
    } catch (failure) {
      setStatus({ ok: false, text: failureText(failure, phrase('Could not save the notebook note.')) });
      return false;
    }
  };

  const save = async () => {
    const plan = savePlan({ ...form, checked: [...checked], todos });
    if (!plan) {
      setStatus({ ok: false, text: translate(NOTHING_TO_SAVE) });
      return;
    }
    setSaving(true);
    setStatus(null);
    const patientId = group?.patientId ?? null;
    try {
      if (plan.item) {
        try {
          await addItem({ ...plan.item, source: 'supervision_notebook', priority: 'normal', patient_id: patientId });
        } catch (failure) {
          setStatus({ ok: false, text: failureText(failure, phrase('Could not save the notebook note.')) });
          return;
        }
      }
      if (plan.session) {
        try {
          await saveSession({ patient_id: patientId, ...plan.session });
        } catch (failure) {
          // The note item above is saved; clear it from the form so a retry does not post it twice.
          if (plan.item) setForm((current) => ({ ...current, happened: '', questions: '' }));
          setStatus({ ok: false, text: failureText(failure, phrase('Could not save. Please try again.')) });
          return;
        }
      }
      setForm(EMPTY_FORM);
      setChecked(new Set());
      setTodos([]);
      setStatus({
        ok: true,
        text: plan.session
          ? translate('Saved. This client’s supervision notebook is updated.')
          : translate('Saved to this client’s supervision notebook.'),
      });
    } finally {
      setSaving(false);
      void reload();
    }
  };

  const toggle = async (action: ActionItem) => {
    const status = action.status === 'done' ? 'open' : 'done';
    const completed_at = status === 'done' ? (action.completed_at ?? new Date().toISOString()) : null;
    setLocalActions((current) => new Map(current).set(action.id, { ...action, status, completed_at }));
    try {
      await setActionStatus(action.id, status);
    } catch (failure) {
      setStatus({ ok: false, text: failureText(failure, phrase('Could not update the to-do.')) });
    }
    await reload();
    setLocalActions((current) => {
      const next = new Map(current);
      next.delete(action.id);
      return next;
    });
  };

  const remove = async (ids: number[]) => {
    setLocalActions((current) => {
      const next = new Map(current);
      for (const id of ids) next.set(id, null);
      return next;
    });
    const results = await Promise.allSettled(ids.map((id) => deleteActionItem(id)));
    const failed = results.find((result): result is PromiseRejectedResult => result.status === 'rejected');
    if (failed) setStatus({ ok: false, text: failureText(failed.reason, phrase('Could not remove the to-do.')) });
    await reload();
    setLocalActions(new Map());
  };

  const clearCompleted = async (groupActions: ActionItem[]) => {
    const done = groupActions.filter((action) => action.status === 'done');
    if (done.length === 0) return;
    if (await confirm({ title: translate('Clear completed'), message: clearCompletedQuestion(done.length), danger: true })) {
      await remove(done.map((action) => action.id));
    }
  };

  const header = (
    <Stack gap={4}>
      <Title order={2}>{translate('Supervision notebook')}</Title>
      <Text c="dimmed" size="sm" maw={720}>
        {translate(
          'A simple place to jot what happened, what you want to ask, what your supervisor said, and what you need to do next. Link a case only when it helps.',
        )}
      </Text>
    </Stack>
  );

  if (notebook.isPending) {
    return (
      <Container size="xl" py="lg">
        <Stack gap="lg">
          {header}
          <Skeleton h={36} maw={420} radius="md" />
          <Skeleton h={260} radius="lg" />
          <Skeleton h={180} radius="lg" />
        </Stack>
      </Container>
    );
  }
  if (notebook.isError || !group) {
    return (
      <Container size="xl" py="lg">
        <Stack gap="lg">
          {header}
          <Card withBorder radius="lg" padding="lg">
            <LoadFailed
              message={failureText(notebook.error, phrase('Could not load your supervision notebook.'))}
              onRetry={() => void notebook.refetch()}
            />
          </Card>
        </Stack>
      </Container>
    );
  }

  const groupItems = inGroup(items).filter(isOpenItem);
  const groupActions = inGroup(actions);
  const groupFeedback = inGroup(data?.feedback ?? []);

  return (
    <Container size="xl" py="lg">
      <Stack gap="lg">
        {header}
        {data?.partial && (
          <Alert color="yellow">{translate('Part of your notebook could not be loaded. What shows here may be incomplete.')}</Alert>
        )}
        <Select
          label={translate('Client or topic')}
          data={groups.map((entry) => ({ value: entry.key, label: pickerLabel(entry) }))}
          value={key}
          onChange={(value) => value && pick(value)}
          allowDeselect={false}
          searchable
          maw={480}
        />
        <Grid gap="lg">
          <Grid.Col span={{ base: 12, md: 8 }}>
            <Stack gap="lg">
              <Section title={translate('Before supervision')}>
                <Textarea
                  label={translate('What happened this week?')}
                  value={form.happened}
                  onChange={(event) => setForm({ ...form, happened: event.currentTarget.value })}
                  autosize
                  minRows={3}
                  maxLength={8000}
                />
                <Textarea
                  label={translate('Questions for my supervisor')}
                  value={form.questions}
                  onChange={(event) => setForm({ ...form, questions: event.currentTarget.value })}
                  autosize
                  minRows={3}
                  maxLength={8000}
                />
                <QuickQuestion onAdd={quickQuestion} />
                <OpenItems
                  items={groupItems}
                  checked={checked}
                  onCheck={(id, on) =>
                    setChecked((current) => {
                      const next = new Set(current);
                      if (on) next.add(id);
                      else next.delete(id);
                      return next;
                    })
                  }
                />
              </Section>
              <Section title={translate('Record or upload supervision audio')}>
                <MeetingDraft
                  key={key}
                  patientId={group.patientId}
                  onAdd={(notes, proposed) => {
                    setForm((current) => ({
                      ...current,
                      supervisorNotes: [current.supervisorNotes.trim(), notes.trim()].filter(Boolean).join('\n\n'),
                    }));
                    setTodos((current) => [...current, ...proposed.map((text) => ({ text, due_at: null }))]);
                    setStatus({ ok: true, text: translate('Added to your notes below. Review and edit, then Save.') });
                  }}
                />
              </Section>
              <Section title={translate('During / after supervision')}>
                <Textarea
                  label={translate('What did your supervisor say?')}
                  value={form.supervisorNotes}
                  onChange={(event) => setForm({ ...form, supervisorNotes: event.currentTarget.value })}
                  autosize
                  minRows={3}
                  maxLength={20000}
                />
                <EarlierDiscussions
                  entries={groupFeedback}
                  onSave={async (entry, text) => {
                    try {
                      await updateFeedback(entry.id, text);
                    } catch (failure) {
                      setStatus({ ok: false, text: failureText(failure, phrase('Could not save the discussion entry.')) });
                      throw failure;
                    }
                    await reload();
                  }}
                  onDelete={async (entry) => {
                    const sure = await confirm({
                      title: translate('Delete'),
                      message: translate('Delete this earlier discussion entry? Action items already created from it stay.'),
                      danger: true,
                    });
                    if (!sure) return;
                    try {
                      await deleteFeedback(entry.id);
                    } catch (failure) {
                      setStatus({ ok: false, text: failureText(failure, phrase('Could not delete the discussion entry.')) });
                    }
                    await reload();
                  }}
                />
              </Section>
              <Section title={translate('Follow-up')}>
                <NewTodos todos={todos} onChange={setTodos} />
                <ActionItems
                  actions={groupActions}
                  today={today}
                  onToggle={(action) => void toggle(action)}
                  onRemove={(action) => void remove([action.id])}
                  onClearCompleted={() => void clearCompleted(groupActions)}
                />
              </Section>
              <Card withBorder radius="lg" padding="lg">
                <Stack gap="sm">
                  {status && (
                    <Alert
                      color={status.ok ? 'teal' : 'red'}
                      role={status.ok ? 'status' : 'alert'}
                      withCloseButton
                      onClose={() => setStatus(null)}
                    >
                      {status.text}
                    </Alert>
                  )}
                  <Group justify="space-between" wrap="wrap" gap="sm">
                    <Text size="sm" c="dimmed" maw={520}>
                      {translate('Saves what happened this week, supervisor feedback, discussed questions, and new to-dos for {label}.', {
                        label: group.label,
                      })}
                    </Text>
                    <Button onClick={() => void save()} loading={saving}>
                      {translate('Save this notebook page')}
                    </Button>
                  </Group>
                </Stack>
              </Card>
            </Stack>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Stack gap="lg">
              <NotebookChat key={key} patientId={group.patientId} />
              <ShareWithSupervisor />
            </Stack>
          </Grid.Col>
        </Grid>
      </Stack>
      {dialogs}
    </Container>
  );
}
