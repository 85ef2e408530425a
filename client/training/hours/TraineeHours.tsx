import { Alert, Button, Card, Group, Loader, SegmentedControl, SimpleGrid, Stack, Tabs, Text, Title, UnstyledButton } from '@mantine/core';
import { IconCalendarPlus, IconFileImport, IconMicrophone, IconPlus } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useLocation } from 'react-router';
import { RequestError } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { isAssociate } from '../../core/auth/roles';
import { translate } from '../../core/i18n';
import { newOutboxId, OutboxUnavailable, type OutboxItem } from '../../core/lib/outbox';
import { readStorage, writeStorage } from '../../core/lib/storage';
import { useOutboxReplay } from '../../core/lib/useOutbox';
import { addEntry, addEntryOnce, fetchEntries, fetchProfile, hoursKeys, updateEntry } from './api';
import { CalendarTab } from './CalendarTab';
import { CallsTab } from './CallsTab';
import { CatchUpDialog } from './CatchUpDialog';
import { draftOf, EntryDialog, emptyDraft, type EntryDraft } from './EntryDialog';
import { LAST_CATEGORY_KEY, localToday, periodTotal } from './hours.logic';
import { ImportDialog } from './ImportDialog';
import { LicensureLedger } from './LicensureLedger';
import { LogTab } from './LogTab';
import { OfflinePill, OutboxPanel } from './OutboxPanel';
import { MonthlyChart, PaceAlerts, ProgressCards, SiteTotals } from './ProgressView';
import { Reminders } from './Reminders';
import { SettingsTab } from './SettingsTab';
import { TrainingsTab } from './TrainingsTab';
import type { EntryFields, HoursCategory, HoursEntry, Period } from './types';
import { VoiceLogDialog } from './VoiceLogDialog';
import { formatHours } from '../../core/lib/format';

type Editing = { draft: EntryDraft; entryId: number | null; source?: string; outboxId?: string } | null;

const FIGURES: { period: Period; label: string }[] = [
  { period: 'this_day', label: 'Today' },
  { period: 'this_week', label: 'This week' },
  { period: 'this_month', label: 'This month' },
  { period: 'all_time', label: 'All time' },
];

const isNetworkFailure = (error: unknown) => error instanceof RequestError && error.status === 0;

function rememberedCategory(categories: HoursCategory[]): number | null {
  const stored = Number(readStorage(LAST_CATEGORY_KEY));
  return categories.some((category) => category.id === stored) ? stored : (categories[0]?.id ?? null);
}

function useOnline(): boolean {
  const [online, setOnline] = useState(() => typeof navigator === 'undefined' || navigator.onLine !== false);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine !== false);
    window.addEventListener('online', update);
    window.addEventListener('offline', update);
    return () => {
      window.removeEventListener('online', update);
      window.removeEventListener('offline', update);
    };
  }, []);
  return online;
}

/** The hours log: desktop pages for trainees and associates, and the phone page with the offline outbox. */
export default function TraineeHours() {
  const { pathname } = useLocation();
  const phone = pathname.startsWith('/m/');
  const associate = pathname.startsWith('/a/');
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const online = useOnline();
  const today = localToday();
  const [period, setPeriod] = useState<Period>('all_time');
  const [tab, setTab] = useState<string | null>('progress');
  const [editing, setEditing] = useState<Editing>(null);
  const [dialog, setDialog] = useState<'catchup' | 'import' | 'voice' | null>(null);
  const [notice, setNotice] = useState<{ tone: 'red' | 'teal' | 'blue'; text: string } | null>(null);

  const profile = useQuery({ queryKey: hoursKeys.profile(today), queryFn: ({ signal }) => fetchProfile(today, signal), retry: false });
  const entries = useQuery({ queryKey: hoursKeys.entries(2000), queryFn: ({ signal }) => fetchEntries(2000, signal), retry: false });
  const categories = useMemo(() => profile.data?.categories ?? [], [profile.data]);
  const sites = useMemo(() => profile.data?.sites ?? [], [profile.data]);

  const reload = useCallback(() => void queryClient.invalidateQueries({ queryKey: hoursKeys.all }), [queryClient]);
  const outbox = useOutboxReplay(therapist?.id, { onFlushed: reload });

  const openNew = (date = today, change: Partial<EntryDraft> = {}, source?: string) =>
    setEditing({ draft: { ...emptyDraft(date, rememberedCategory(categories)), ...change }, entryId: null, source });

  const queue = (fields: EntryFields, id: string): string | null => {
    try {
      outbox.outbox.enqueue({
        id,
        kind: 'hours',
        url: '/hours/entries',
        method: 'POST',
        body: { ...fields, source: 'offline_queue', source_ref: id },
        meta: { entry_date: fields.entry_date },
      });
      // The outbox panel lists it as saved offline.
      outbox.refresh();
      return null;
    } catch (error) {
      if (error instanceof OutboxUnavailable) return translate('Could not save offline. Try again.');
      throw error;
    }
  };

  const save = async (fields: EntryFields): Promise<string | null> => {
    const current = editing;
    if (!current) return null;
    writeStorage(LAST_CATEGORY_KEY, String(fields.category_id));
    const withSource = current.source ? { ...fields, source: current.source } : fields;
    try {
      if (current.outboxId) {
        outbox.outbox.resend(current.outboxId, { ...withSource, source: 'offline_queue', source_ref: current.outboxId });
        setEditing(null);
        await outbox.replay();
        return null;
      }
      if (current.entryId !== null) await updateEntry(current.entryId, withSource);
      else if (phone) {
        // One key from the first try on: a lost answer and the queued retry are the same entry.
        const id = newOutboxId();
        if (!online) {
          const problem = queue(withSource, id);
          if (!problem) setEditing(null);
          return problem;
        }
        try {
          await addEntryOnce({ ...withSource, source_ref: withSource.source_ref ?? id }, id);
        } catch (error) {
          if (!isNetworkFailure(error)) throw error;
          const problem = queue(withSource, id);
          if (!problem) setEditing(null);
          return problem;
        }
      } else await addEntry(withSource);
      setEditing(null);
      setNotice({ tone: 'teal', text: translate('Saved.') });
      reload();
      return null;
    } catch (error) {
      return error instanceof Error && error.message ? error.message : translate('Could not save the entry.');
    }
  };

  const editQueued = (item: OutboxItem) => {
    const fields = item.body as EntryFields;
    const siteName = sites.find((site) => site.id === fields.site_id)?.name;
    setEditing({ draft: draftOf(fields, siteName), entryId: null, outboxId: item.id });
  };

  const editEntry = (entry: HoursEntry) =>
    setEditing({
      draft: draftOf(
        {
          entry_date: entry.entry_date,
          category_id: entry.category_id,
          hours: entry.hours,
          title: entry.title,
          note: entry.note,
          provider: entry.provider,
          start_time: entry.start_time ?? undefined,
          end_time: entry.end_time ?? undefined,
          site_id: entry.site_id ?? null,
        },
        entry.site_name ?? sites.find((site) => site.id === entry.site_id)?.name,
      ),
      entryId: entry.id,
    });

  if (profile.isPending) {
    return (
      <Group p="xl" gap="sm">
        <Loader size="sm" />
        <Text>{translate('Loading your hours…')}</Text>
      </Group>
    );
  }
  if (profile.isError || !profile.data) {
    return (
      <Stack p="xl" gap="sm" align="flex-start">
        <Alert color="red">{translate('Could not load your hours.')}</Alert>
        <Button onClick={() => void profile.refetch()}>{translate('Retry')}</Button>
      </Stack>
    );
  }
  const data = profile.data;

  const figures = (
    <SimpleGrid cols={{ base: 2, sm: 4 }} spacing="sm">
      {FIGURES.map((figure) => {
        const selectable = figure.period !== 'this_day';
        const body = (
          <Card
            withBorder
            padding="sm"
            radius="md"
            style={{ borderColor: selectable && period === figure.period ? 'var(--mantine-color-blue-5)' : undefined }}
          >
            <Text size="xs" c="dimmed">
              {translate(figure.label)}
            </Text>
            <Text size="xl" fw={700} data-testid={`hours-figure-${figure.period}`}>
              {formatHours(periodTotal(data, figure.period))}
            </Text>
          </Card>
        );
        return selectable ? (
          <UnstyledButton key={figure.period} onClick={() => setPeriod(figure.period)} aria-pressed={period === figure.period}>
            {body}
          </UnstyledButton>
        ) : (
          <div key={figure.period}>{body}</div>
        );
      })}
    </SimpleGrid>
  );

  const actions = (
    <Group gap="xs">
      <Button leftSection={<IconPlus size={16} />} onClick={() => openNew()}>
        {translate('Log hours')}
      </Button>
      <Button variant="light" leftSection={<IconMicrophone size={16} />} onClick={() => setDialog('voice')}>
        {translate('Voice log')}
      </Button>
      <Button variant="light" leftSection={<IconCalendarPlus size={16} />} onClick={() => setDialog('catchup')}>
        {translate('Catch me up')}
      </Button>
      {!phone && (
        <Button variant="light" leftSection={<IconFileImport size={16} />} onClick={() => setDialog('import')}>
          {translate('Import')}
        </Button>
      )}
    </Group>
  );

  const afterChange = () => {
    setDialog(null);
    reload();
  };

  return (
    <Stack gap="md" p={phone ? 'sm' : 'lg'} maw={1200}>
      <Group justify="space-between" align="flex-start">
        <Stack gap={2}>
          <Group gap="xs">
            <Title order={2}>{translate('Hours')}</Title>
            <OfflinePill offline={!online} />
          </Group>
          <Text size="sm" c="dimmed" maw={720}>
            {isAssociate(therapist)
              ? translate(
                  'Your personal copy of your supervised-experience hours. The forms your licensing board asks for stay the official record; this is the customizable backup to keep beside them.',
                )
              : translate(
                  "Your personal copy of your supervised-experience hours. Your program's tracker (ELC, Tevera, Time2Track) stays the official record, this is the customizable backup your professors recommend keeping.",
                )}
          </Text>
        </Stack>
      </Group>
      {notice && (
        <Alert color={notice.tone} withCloseButton onClose={() => setNotice(null)}>
          {notice.text}
        </Alert>
      )}
      <OutboxPanel
        pending={outbox.pending}
        couldNotSync={outbox.couldNotSync}
        needsSignIn={outbox.last?.needsSignIn ?? false}
        onEdit={editQueued}
        onDiscard={(item) => {
          outbox.outbox.discard(item.id);
          outbox.refresh();
        }}
      />
      <Reminders submissions={data.submissions ?? []} today={today} onChanged={reload} />
      <PaceAlerts insights={data.insights ?? []} categories={categories} />
      {figures}
      {actions}
      {associate && <LicensureLedger profile={data} entries={entries.data ?? []} />}
      <Tabs value={tab} onChange={setTab} keepMounted={false}>
        <Tabs.List>
          <Tabs.Tab value="progress">{translate('Progress')}</Tabs.Tab>
          <Tabs.Tab value="log">{translate('Log')}</Tabs.Tab>
          <Tabs.Tab value="calls">{translate('Calls')}</Tabs.Tab>
          <Tabs.Tab value="trainings">{translate('Trainings')}</Tabs.Tab>
          <Tabs.Tab value="calendar">{translate('Calendar')}</Tabs.Tab>
          <Tabs.Tab value="settings">{translate('Settings')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="progress" pt="md">
          <Stack gap="md">
            <SegmentedControl
              value={period}
              onChange={(value) => setPeriod(value as Period)}
              data={[
                { value: 'this_week', label: translate('This week') },
                { value: 'this_month', label: translate('This month') },
                { value: 'all_time', label: translate('All time') },
              ]}
              w="fit-content"
            />
            <SiteTotals sites={sites} totals={data.totals[period]} />
            <ProgressCards totals={data.totals[period]} insights={data.insights ?? []} />
            <MonthlyChart entries={entries.data ?? []} categories={categories} today={today} />
          </Stack>
        </Tabs.Panel>
        <Tabs.Panel value="log" pt="md">
          <LogTab
            entries={entries.data ?? []}
            categories={categories}
            sites={sites}
            loading={entries.isPending}
            onEdit={editEntry}
            onChanged={reload}
          />
        </Tabs.Panel>
        <Tabs.Panel value="calls" pt="md">
          <CallsTab today={today} onChanged={reload} />
        </Tabs.Panel>
        <Tabs.Panel value="trainings" pt="md">
          <TrainingsTab
            categories={categories}
            loggedAllTime={data.totals.all_time.perBucket.find((row) => row.bucket === 'training')?.logged}
            onAdd={() => {
              const first = [...categories].sort((a, b) => a.sort_order - b.sort_order).find((c) => c.bucket === 'training');
              openNew(today, { category_id: first?.id ?? rememberedCategory(categories) });
            }}
            onEdit={editEntry}
          />
        </Tabs.Panel>
        <Tabs.Panel value="calendar" pt="md">
          <CalendarTab today={today} onPickDay={(day) => openNew(day)} />
        </Tabs.Panel>
        <Tabs.Panel value="settings" pt="md">
          <SettingsTab
            categories={categories}
            sites={sites}
            targetDate={data.target_completion_date ?? null}
            shareLinks={data.share_links ?? []}
            onChanged={reload}
            showShare={!phone}
          />
        </Tabs.Panel>
      </Tabs>
      <EntryDialog
        opened={editing !== null}
        editing={editing?.entryId !== null && editing?.entryId !== undefined}
        initial={editing?.draft ?? emptyDraft(today, null)}
        categories={categories}
        sites={sites}
        onClose={() => setEditing(null)}
        onSave={save}
      />
      <CatchUpDialog
        opened={dialog === 'catchup'}
        today={today}
        categories={categories}
        onClose={() => setDialog(null)}
        onSaved={afterChange}
      />
      <ImportDialog
        opened={dialog === 'import'}
        today={today}
        categories={categories}
        sites={sites}
        onClose={() => setDialog(null)}
        onSaved={afterChange}
      />
      <VoiceLogDialog
        opened={dialog === 'voice'}
        today={today}
        onClose={() => setDialog(null)}
        onUseForm={() => {
          setDialog(null);
          openNew();
        }}
        onProposed={(proposal) => {
          setDialog(null);
          openNew(
            proposal.entry_date,
            {
              category_id: categories.some((c) => c.id === proposal.suggested_category_id)
                ? proposal.suggested_category_id
                : rememberedCategory(categories),
              hours: proposal.hours ?? '',
              title: proposal.title,
              site: sites.find((site) => site.id === proposal.suggested_site_id)?.name ?? '',
            },
            'voice',
          );
        }}
      />
    </Stack>
  );
}
