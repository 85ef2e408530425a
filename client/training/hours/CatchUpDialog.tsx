import { Button, Loader, Modal, Stack, Table, Text, TextInput } from '@mantine/core';
import { useEffect, useMemo, useRef, useState } from 'react';
import { newOutboxId } from '../../core/lib/outbox';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { addEntries, fetchMonth } from './api';
import { categoryGroups } from './EntryDialog';
import { catchUpDays, changeRow, gapDays, monthsOf } from './hours.logic';
import type { HoursDialogProps } from './types';
import { CategoryCell, HoursCell } from './RowFields';
import { DialogFooter } from '../../core/ui/DialogFooter';

interface Row {
  date: string;
  category_id: string | null;
  hours: number | '';
  title: string;
}

/** "Catch me up": the past days without entries, filled in one go. */
export function CatchUpDialog({ opened, today, categories, onClose, onSaved }: HoursDialogProps) {
  const [rows, setRows] = useState<Row[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // One key per opening: Save pressed again after a lost answer replays the first save rather
  // than logging the same days twice.
  const saveKey = useRef(newOutboxId());
  const groups = useMemo(() => categoryGroups(categories), [categories]);
  const first = categories[0] ? String(categories[0].id) : null;

  useEffect(() => {
    if (!opened) return;
    const controller = new AbortController();
    setRows(null);
    setError(null);
    saveKey.current = newOutboxId();
    const days = catchUpDays(today);
    Promise.all(monthsOf(days).map((month) => fetchMonth(month, controller.signal)))
      .then((months) => setRows(gapDays(days, months.flat()).map((date) => ({ date, category_id: first, hours: '', title: '' }))))
      .catch(() => {
        if (!controller.signal.aborted) setError(translate('Could not load gap days.'));
      });
    return () => controller.abort();
  }, [opened, today, first]);

  const update = (index: number, change: Partial<Row>) => setRows((current) => (current ? changeRow(current, index, change) : null));

  const save = async () => {
    const filled = (rows ?? []).filter((row) => row.category_id && row.hours !== '' && Number(row.hours) > 0);
    if (filled.length === 0) {
      setError(translate('Add hours to at least one day before saving.'));
      return;
    }
    setSaving(true);
    try {
      await addEntries(
        filled.map((row) => ({
          entry_date: row.date,
          category_id: Number(row.category_id),
          hours: Number(row.hours),
          title: row.title.trim(),
        })),
        phrase('Save failed.'),
        saveKey.current,
      );
      onSaved();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Save failed.'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal opened={opened} onClose={onClose} title={translate('Catch me up')} size="xl">
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Quick-fill any past days you forgot to log. We list days in the range with no entries.')}
        </Text>
        {rows === null && !error && <Loader size="sm" />}
        {rows !== null && rows.length === 0 && <Text>{translate('No gaps in the last 14 days. Nice work.')}</Text>}
        {rows !== null && rows.length > 0 && (
          <Table>
            <Table.Thead>
              <Table.Tr>
                <Table.Th>{translate('Date')}</Table.Th>
                <Table.Th>{translate('Category')}</Table.Th>
                <Table.Th>{translate('Hours')}</Table.Th>
                <Table.Th>{translate('Title')}</Table.Th>
              </Table.Tr>
            </Table.Thead>
            <Table.Tbody>
              {rows.map((row, index) => (
                <Table.Tr key={row.date}>
                  <Table.Td>{formatCalendarDate(row.date, { weekday: 'short', month: 'short', day: 'numeric' })}</Table.Td>
                  <Table.Td>
                    <CategoryCell
                      groups={groups}
                      value={row.category_id}
                      onChange={(value) => update(index, { category_id: value })}
                      label={translate('Category')}
                    />
                  </Table.Td>
                  <Table.Td>
                    <HoursCell max={24} value={row.hours} onChange={(hours) => update(index, { hours })} label={translate('Hours')} />
                  </Table.Td>
                  <Table.Td>
                    <TextInput
                      value={row.title}
                      onChange={(event) => update(index, { title: event.currentTarget.value })}
                      aria-label={translate('Title')}
                    />
                  </Table.Td>
                </Table.Tr>
              ))}
            </Table.Tbody>
          </Table>
        )}
        <DialogFooter error={error} onCancel={onClose}>
          <Button onClick={() => void save()} loading={saving} disabled={!rows || rows.length === 0}>
            {translate('Save')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
