import { Alert, Button, Checkbox, FileButton, Group, Modal, Stack, Table, Text, Textarea } from '@mantine/core';
import { useEffect, useMemo, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { formatCalendarDate } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { addEntries, applySummary, parseImport } from './api';
import { categoryGroups } from './EntryDialog';
import { changeRow, formatHours, reconcileRows } from './hours.logic';
import type { HoursDialogProps, ImportResult, ImportSummaryRow } from './types';
import { CategoryCell, HoursCell } from './RowFields';

type LogRow = {
  entry_date: string;
  hours: number;
  title: string;
  note: string;
  found: string;
  category_id: string | null;
  included: boolean;
};
type SummaryRow = ImportSummaryRow & { category_id: number | null; hours: number; included: boolean };

const MAX_FILE_BYTES = 2 * 1024 * 1024;

/** "Import from ELC / Tevera / Time2Track": a dated log added as entries, or a totals summary reconciled. */
export function ImportDialog({ opened, today, categories, onClose, onSaved }: HoursDialogProps) {
  const [text, setText] = useState('');
  const [result, setResult] = useState<ImportResult | null>(null);
  const [logRows, setLogRows] = useState<LogRow[]>([]);
  const [summaryRows, setSummaryRows] = useState<SummaryRow[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const groups = useMemo(() => categoryGroups(categories), [categories]);

  useEffect(() => {
    if (opened) {
      setText('');
      setResult(null);
      setError(null);
    }
  }, [opened]);

  const read = async (pasted: string) => {
    setBusy(true);
    setError(null);
    try {
      const parsed = await parseImport(pasted, today);
      setResult(parsed);
      const first = categories[0]?.id ?? null;
      if (parsed.mode === 'log') {
        setLogRows(
          parsed.rows.map((row) => {
            const category = row.suggested_category_id ?? first;
            return {
              entry_date: row.entry_date,
              hours: row.hours,
              title: row.title,
              note: row.note,
              found: row.suggested_category_name,
              category_id: category === null ? null : String(category),
              included: category !== null,
            };
          }),
        );
      } else {
        setSummaryRows(
          parsed.rows.map((row) => ({
            ...row,
            category_id: row.suggested_category_id,
            hours: row.delta,
            included: row.suggested_category_id !== null && row.delta > 0,
          })),
        );
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not read that table.'));
    } finally {
      setBusy(false);
    }
  };

  const upload = async (file: File | null) => {
    if (!file) return;
    if (file.size > MAX_FILE_BYTES) {
      setError(translate('That file is too large to import.'));
      return;
    }
    const content = await file.text();
    setText(content);
    await read(content);
  };

  const importLog = async () => {
    const chosen = logRows.filter((row) => row.included && row.category_id);
    if (chosen.length === 0) {
      setError(translate('No rows selected.'));
      return;
    }
    setBusy(true);
    try {
      await addEntries(
        chosen.map((row) => ({
          entry_date: row.entry_date,
          category_id: Number(row.category_id),
          hours: row.hours,
          title: row.title,
          note: row.note,
        })),
        phrase('Could not import these hours.'),
      );
      onSaved();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not import these hours.'));
    } finally {
      setBusy(false);
    }
  };

  const reconcile = async () => {
    if (result?.mode !== 'summary') return;
    const rows = reconcileRows(summaryRows);
    if (rows.length === 0) {
      setError(translate('Nothing to add. Every category is already up to date or unmapped.'));
      return;
    }
    setBusy(true);
    try {
      await applySummary(result.as_of_date, rows);
      onSaved();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not import these hours.'));
    } finally {
      setBusy(false);
    }
  };

  const included = reconcileRows(summaryRows).length;

  return (
    <Modal opened={opened} onClose={onClose} title={translate('Import from ELC / Tevera / Time2Track')} size="xl">
      <Stack gap="sm">
        {result === null && (
          <>
            <Text size="sm" c="dimmed">
              {translate(
                'Upload a CSV or text export, or paste the table. A dated log adds entries; a totals summary adds only what is missing.',
              )}
            </Text>
            <Textarea
              value={text}
              onChange={(event) => setText(event.currentTarget.value)}
              minRows={6}
              autosize
              maxRows={14}
              placeholder="Date,Category,Hours,Activity"
              aria-label={translate('Table text')}
            />
            <Group justify="space-between">
              <FileButton onChange={(file) => void upload(file)} accept=".csv,.tsv,.txt,text/csv,text/plain">
                {(props) => (
                  <Button variant="default" {...props}>
                    {translate('Upload a file')}
                  </Button>
                )}
              </FileButton>
              <Button onClick={() => void read(text)} loading={busy} disabled={text.trim() === ''}>
                {translate('Read table')}
              </Button>
            </Group>
          </>
        )}
        {result?.mode === 'log' && (
          <>
            <Text size="sm">{translate('{n} rows found. Untick any you do not want.', { n: logRows.length })}</Text>
            <Table>
              <Table.Tbody>
                {logRows.map((row, index) => (
                  <Table.Tr key={`${row.entry_date}-${index}`}>
                    <Table.Td>
                      <Checkbox
                        checked={row.included}
                        onChange={(event) => {
                          const included = event.currentTarget.checked;
                          setLogRows((rows) => changeRow(rows, index, { included }));
                        }}
                        aria-label={translate('Include')}
                      />
                    </Table.Td>
                    <Table.Td>{formatCalendarDate(row.entry_date)}</Table.Td>
                    <Table.Td>{formatHours(row.hours)}</Table.Td>
                    <Table.Td>
                      <CategoryCell
                        groups={groups}
                        value={row.category_id}
                        onChange={(value) => setLogRows((rows) => changeRow(rows, index, { category_id: value }))}
                        label={translate('Category')}
                      />
                      {row.found && (
                        <Text size="xs" c="dimmed">
                          {translate('In the file: {name}', { name: isolate(row.found) })}
                        </Text>
                      )}
                    </Table.Td>
                    <Table.Td>
                      <ServiceText>{row.title}</ServiceText>
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
            {result.skipped.length > 0 && (
              <Alert color="yellow" title={translate('Rows that could not be read')}>
                {result.skipped.map((row) => (
                  <Text size="sm" key={row.line}>
                    {translate('Line {line}: {reason}', { line: row.line, reason: row.reason })}
                  </Text>
                ))}
              </Alert>
            )}
            <Group justify="flex-end">
              <Button onClick={() => void importLog()} loading={busy}>
                {translate('Import')}
              </Button>
            </Group>
          </>
        )}
        {result?.mode === 'summary' && (
          <>
            <Text size="sm">
              {translate('Totals as of {date}. Only the difference is added, so importing the same report later adds new hours only.', {
                date: formatCalendarDate(result.as_of_date),
              })}
            </Text>
            <Table>
              <Table.Thead>
                <Table.Tr>
                  <Table.Th />
                  <Table.Th>{translate('Tracker category')}</Table.Th>
                  <Table.Th>{translate('Tracker total')}</Table.Th>
                  <Table.Th>{translate('Already logged')}</Table.Th>
                  <Table.Th>{translate('Log category')}</Table.Th>
                  <Table.Th>{translate('To add')}</Table.Th>
                </Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {summaryRows.map((row, index) => (
                  <Table.Tr key={row.source_category}>
                    <Table.Td>
                      <Checkbox
                        checked={row.included}
                        onChange={(event) => {
                          const included = event.currentTarget.checked;
                          setSummaryRows((rows) => changeRow(rows, index, { included }));
                        }}
                        aria-label={translate('Include')}
                      />
                    </Table.Td>
                    <Table.Td>
                      <ServiceText>{row.source_category}</ServiceText>
                    </Table.Td>
                    <Table.Td>{formatHours(row.source_total)}</Table.Td>
                    <Table.Td>{formatHours(row.already_logged)}</Table.Td>
                    <Table.Td>
                      <CategoryCell
                        groups={groups}
                        value={row.category_id === null ? null : String(row.category_id)}
                        onChange={(value) =>
                          setSummaryRows((rows) => changeRow(rows, index, { category_id: value ? Number(value) : null }))
                        }
                        label={translate('Log category')}
                      />
                    </Table.Td>
                    <Table.Td>
                      <HoursCell
                        value={row.hours}
                        onChange={(hours) => setSummaryRows((rows) => changeRow(rows, index, { hours: Number(hours) || 0 }))}
                        label={translate('To add')}
                      />
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
            <Group justify="flex-end">
              <Button onClick={() => void reconcile()} loading={busy}>
                {translate('Reconcile {n} categories', { n: included })}
              </Button>
            </Group>
          </>
        )}
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
      </Stack>
    </Modal>
  );
}
