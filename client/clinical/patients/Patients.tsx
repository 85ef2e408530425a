import { Alert, Button, Center, Group, Loader, Menu, Paper, SegmentedControl, Select, Stack, Text, TextInput, Title } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { failureText, RequestError } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { isolate } from '../../core/lib/bidi';
import { displayName } from '../../core/lib/displayName';
import {
  archivePatient,
  archivePatients,
  createSampleCase,
  deletePatientPermanently,
  fetchPatients,
  patientKeys,
  restorePatient,
} from './api';
import { ImportDialog, type ImportSource } from './ImportDialog';
import { PatientFormDialog } from './PatientFormDialog';
import { PatientTable, type RowAction } from './PatientTable';
import {
  applyListFilter,
  archiveManyLabel,
  FILTER_BANNERS,
  isSample,
  parseListFilter,
  retentionMessage,
  sortRows,
  type RetentionRefusal,
  type SortKey,
  type StatusFilter,
} from './patients.logic';
import type { PatientRecord, PatientRow } from './types';

export const SEARCH_DELAY_MS = 300;

type Notice = { tone: 'red' | 'teal'; text: string } | null;

/** The caseload: find, add, import, archive and delete clients. */
export function Patients() {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const { confirm, dialogs } = useDialogs();

  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<StatusFilter>('active');
  const [sort, setSort] = useState<SortKey>('recent');
  // One debounced value for both, so a newer change of either restarts the wait.
  const typed = useMemo(() => ({ search, status }), [search, status]);
  const [criteria] = useDebouncedValue(typed, SEARCH_DELAY_MS);
  const [selected, setSelected] = useState<ReadonlySet<number>>(new Set());
  const [editing, setEditing] = useState<{ record: PatientRecord | null } | null>(null);
  const [importing, setImporting] = useState<ImportSource | null>(null);
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);

  const filter = parseListFilter(params.get('filter'));

  useEffect(() => {
    if (params.get('new') !== '1') return;
    setEditing({ record: null });
    const next = new URLSearchParams(params);
    next.delete('new');
    setParams(next, { replace: true });
  }, [params, setParams]);

  const list = useQuery({
    queryKey: patientKeys.list(criteria.status, criteria.search),
    queryFn: ({ signal }) => fetchPatients(criteria.status, criteria.search, signal),
    placeholderData: keepPreviousData,
    retry: false,
  });

  // A reloaded list of thousands renders at low priority, so typing and frames never wait for it.
  const data = useDeferredValue(list.data);
  const rows = useMemo(() => applyListFilter(sortRows(data ?? [], sort), filter), [data, sort, filter]);
  // A row that left the list (archived, filtered away) leaves the selection too.
  const selectedIds = useMemo(() => rows.filter((row) => selected.has(row.id)).map((row) => row.id), [rows, selected]);

  const reload = useCallback(() => queryClient.invalidateQueries({ queryKey: patientKeys.all }), [queryClient]);

  const toggle = useCallback((id: number) => {
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  }, []);
  const toggleAll = useCallback(() => {
    setSelected((current) =>
      rows.length > 0 && rows.every((row) => current.has(row.id)) ? new Set() : new Set(rows.map((row) => row.id)),
    );
  }, [rows]);

  const runAction = useCallback(
    async (work: () => Promise<string | null>) => {
      setBusy(true);
      try {
        const done = await work();
        if (done) setNotice({ tone: 'teal', text: done });
      } catch (error) {
        setNotice({ tone: 'red', text: failureText(error, phrase('Something went wrong.')) });
      } finally {
        setBusy(false);
        await reload();
      }
    },
    [reload],
  );

  const deletePermanently = useCallback(
    async (row: PatientRow) => {
      const name = isolate(displayName(row, translate('this client')));
      const sample = isSample(row);
      const ok = await confirm({
        title: translate('Delete permanently'),
        message: sample
          ? translate(
              'Permanently delete the sample case {name}? This erases the chart and every record (sessions, assessments, alerts) — it cannot be undone.',
              { name },
            )
          : translate(
              'Permanently delete {name}? This erases the chart, sessions, assessments, and alerts forever — it cannot be undone.',
              { name },
            ),
        confirmLabel: translate('Delete permanently'),
        danger: true,
      });
      if (!ok) return;
      await runAction(async () => {
        try {
          await deletePatientPermanently(row.id);
          return translate('{name} was permanently deleted.', { name });
        } catch (error) {
          if (!(error instanceof RequestError)) throw error;
          if (error.status !== 423)
            throw new Error(error.message || translate(`Permanent delete failed (${error.status})`), { cause: error });
          const refusal = (error.body && typeof error.body === 'object' ? error.body : {}) as RetentionRefusal;
          if (!refusal.can_delete_created_in_error)
            throw new Error(
              retentionMessage(refusal, (d) => formatCalendarDate(d) || d),
              { cause: error },
            );
          const again = await confirm({
            title: translate('Delete a chart created in error?'),
            message: translate(
              'This chart is under records retention, but it has no signed clinical notes, so it may be deleted as created in error (a test, a failed import or a duplicate). This is audited and cannot be undone.',
            ),
            confirmLabel: translate('Delete as created in error'),
            danger: true,
          });
          if (!again) return null;
          await deletePatientPermanently(row.id, true);
          return translate('{name} was permanently deleted.', { name });
        }
      });
    },
    [confirm, runAction],
  );

  const onAction = useCallback(
    async (action: RowAction, row: PatientRow) => {
      setNotice(null);
      const name = isolate(displayName(row, translate('this client')));
      switch (action) {
        case 'session':
          navigate(`/patients/${row.id}/sessions/new`);
          return;
        case 'edit':
          setEditing({ record: row });
          return;
        case 'archive': {
          const ok = await confirm({
            title: translate('Archive client'),
            message: translate('Archive {name}? Nuvo keeps retained clinical records but removes this client from your active caseload.', {
              name,
            }),
            confirmLabel: translate('Archive'),
          });
          if (ok) {
            await runAction(async () => {
              await archivePatient(row.id);
              return null;
            });
          }
          return;
        }
        case 'restore':
          await runAction(async () => {
            await restorePatient(row);
            return translate('{name} is back in your active caseload.', { name });
          });
          return;
        case 'delete':
          await deletePermanently(row);
      }
    },
    [confirm, deletePermanently, navigate, runAction],
  );

  const archiveSelected = async () => {
    const count = selectedIds.length;
    const ok = await confirm({
      title: archiveManyLabel(count),
      message: translate('Archive {n} client(s)? Nuvo keeps retained clinical records but removes them from your active caseload.', {
        n: count,
      }),
      confirmLabel: translate('Archive'),
    });
    if (!ok) return;
    await runAction(async () => {
      await archivePatients(selectedIds);
      setSelected(new Set());
      return null;
    });
  };

  const startSample = (another = false) =>
    runAction(async () => {
      // The service keeps one sample per clinician: a second click opens the same one, so a
      // fresh copy is asked for by name.
      const id = await createSampleCase({ another });
      navigate(`/patients/${id}`);
      return null;
    });
  const hasSample = (data ?? []).some((row) => row.is_sample && row.status !== 'archived');

  const clearFilter = () => {
    const next = new URLSearchParams(params);
    next.delete('filter');
    setParams(next, { replace: true });
  };

  return (
    <Stack gap="lg" maw={1280} mx="auto" w="100%">
      <Group justify="space-between" align="flex-end">
        <div>
          <Title order={1} size="h2">
            {translate('Clients')}
          </Title>
          <Text c="dimmed" size="sm">
            {translate('Your caseload: find a client, open a chart, or add someone new.')}
          </Text>
        </div>
        <Group gap="sm">
          <Menu position="bottom-end">
            <Menu.Target>
              <Button variant="default">{translate('Import')}</Button>
            </Menu.Target>
            <Menu.Dropdown>
              <Menu.Item onClick={() => setImporting('csv')}>{translate('Paste CSV')}</Menu.Item>
              <Menu.Item onClick={() => setImporting('vendor')}>{translate('From SimplePractice')}</Menu.Item>
              <Menu.Item onClick={() => setImporting('zip')}>{translate('Full chart export (ZIP)')}</Menu.Item>
            </Menu.Dropdown>
          </Menu>
          {hasSample ? (
            <Menu position="bottom-end">
              <Menu.Target>
                <Button variant="default" disabled={busy}>
                  {translate('Sample case')}
                </Button>
              </Menu.Target>
              <Menu.Dropdown>
                <Menu.Item onClick={() => void startSample()}>{translate('Open the sample case')}</Menu.Item>
                <Menu.Item onClick={() => void startSample(true)}>{translate('Another sample case')}</Menu.Item>
              </Menu.Dropdown>
            </Menu>
          ) : (
            <Button variant="default" onClick={() => void startSample()} disabled={busy}>
              {translate('Try a sample case')}
            </Button>
          )}
          <Button onClick={() => setEditing({ record: null })}>{translate('Add client')}</Button>
        </Group>
      </Group>

      <Group gap="sm" align="flex-end" wrap="wrap">
        <TextInput
          style={{ flex: '1 1 280px' }}
          aria-label={translate('Search clients')}
          placeholder={translate('Search by name, chart code, concern or diagnosis')}
          value={search}
          onChange={(e) => setSearch(e.currentTarget.value)}
        />
        <SegmentedControl
          aria-label={translate('Status')}
          value={status}
          onChange={(value) => setStatus(value as StatusFilter)}
          data={[
            { value: 'active', label: translate('Active') },
            { value: 'archived', label: translate('Archived') },
            { value: 'all', label: translate('All') },
          ]}
        />
        <Select
          aria-label={translate('Sort')}
          w={190}
          value={sort}
          allowDeselect={false}
          onChange={(value) => setSort((value as SortKey) ?? 'recent')}
          data={[
            { value: 'recent', label: translate('Most recent session') },
            { value: 'name', label: translate('Name') },
            { value: 'sessions', label: translate('Session count') },
          ]}
        />
      </Group>

      {filter && (
        <Alert color="nuvo" variant="light" data-testid="filter-banner">
          <Group justify="space-between">
            <Text size="sm">
              {translate(FILTER_BANNERS[filter])} · {rows.length}
            </Text>
            <Button size="xs" variant="subtle" onClick={clearFilter}>
              {translate('Clear filter')}
            </Button>
          </Group>
        </Alert>
      )}

      {notice && (
        <Alert
          color={notice.tone}
          variant="light"
          withCloseButton
          onClose={() => setNotice(null)}
          role={notice.tone === 'red' ? 'alert' : 'status'}
        >
          {notice.text}
        </Alert>
      )}

      {selectedIds.length > 0 && (
        <Paper withBorder p="xs" px="md" radius="md" bg="var(--nuvo-surface)">
          <Group justify="space-between">
            <Text size="sm" fw={500}>
              {translate('{n} selected', { n: selectedIds.length })}
            </Text>
            <Group gap="xs">
              <Button size="xs" variant="default" onClick={() => setSelected(new Set())}>
                {translate('Deselect all')}
              </Button>
              <Button size="xs" color="orange" onClick={archiveSelected} loading={busy}>
                {archiveManyLabel(selectedIds.length)}
              </Button>
            </Group>
          </Group>
        </Paper>
      )}

      {list.isPending ? (
        <Center py="xl">
          <Loader aria-label={translate('Loading clients')} />
        </Center>
      ) : list.isError ? (
        <Alert color="red" variant="light" role="alert" title={translate('Clients could not be loaded')}>
          <Stack gap="xs" align="flex-start">
            <Text size="sm">{failureText(list.error, phrase('Unable to load clients'))}</Text>
            <Button size="xs" variant="light" color="red" onClick={() => list.refetch()}>
              {translate('Try again')}
            </Button>
          </Stack>
        </Alert>
      ) : rows.length === 0 ? (
        <Paper withBorder radius="md" p="xl">
          <Stack align="center" gap="xs">
            <Text fw={600}>
              {translate(
                criteria.search.trim() || filter ? 'No clients match' : status === 'archived' ? 'No archived clients' : 'No clients yet',
              )}
            </Text>
            <Text size="sm" c="dimmed" ta="center">
              {translate(
                criteria.search.trim() || filter
                  ? 'Try another search or clear the filter.'
                  : 'Add your first client, import a list, or explore a sample case.',
              )}
            </Text>
          </Stack>
        </Paper>
      ) : (
        <PatientTable rows={rows} selected={selected} onToggle={toggle} onToggleAll={toggleAll} onAction={onAction} />
      )}

      <PatientFormDialog
        opened={editing !== null}
        record={editing?.record ?? null}
        onClose={() => setEditing(null)}
        // A new client would sort out of view in a long list: go to their chart, which confirms it.
        onSaved={(saved) => {
          if (!editing?.record && typeof saved?.id === 'number') navigate(`/patients/${saved.id}?added=1`);
        }}
      />
      {importing && <ImportDialog opened source={importing} onClose={() => setImporting(null)} />}
      {dialogs}
    </Stack>
  );
}

export default Patients;
