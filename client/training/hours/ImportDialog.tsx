import { Alert, Button, Checkbox, FileButton, Group, Modal, Select, Stack, Table, Text, Textarea } from '@mantine/core';
import { useEffect, useMemo, useRef, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { isolate, plainDirection } from '../../core/lib/bidi';
import { asJpegIfHeic } from '../../core/lib/heic';
import { newOutboxId } from '../../core/lib/outbox';
import { formatCalendarDate } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { addEntries, applySummary, parseImport, parseImportFile } from './api';
import { categoryGroups } from './EntryDialog';
import { changeRow, reconcileRows } from './hours.logic';
import type { HoursDialogProps, ImportResult, ImportSummaryRow } from './types';
import { CategoryCell, HoursCell } from './RowFields';
import { formatHours } from '../../core/lib/format';

type LogRow = {
  entry_date: string;
  hours: number;
  title: string;
  note: string;
  found: string;
  category_id: string | null;
  site_id: string | null;
  site_found: string;
  included: boolean;
};
type SummaryRow = ImportSummaryRow & { category_id: number | null; hours: number; included: boolean };

const MAX_FILE_BYTES = 10 * 1024 * 1024;
const ACCEPTED =
  '.csv,.tsv,.txt,.pdf,.docx,.jpg,.jpeg,.png,.webp,.heic,.heif,text/csv,text/tab-separated-values,text/plain,application/pdf,image/*';

/** "Import from ELC / Tevera / Time2Track": a dated log added as entries, or a totals summary reconciled. */
export function ImportDialog({ opened, today, categories, sites = [], onClose, onSaved }: HoursDialogProps) {
  const [text, setText] = useState('');
  const [result, setResult] = useState<ImportResult | null>(null);
  const [logRows, setLogRows] = useState<LogRow[]>([]);
  const [summaryRows, setSummaryRows] = useState<SummaryRow[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // One key per table read: pressing Import again after an answer was lost replays the first
  // save instead of adding the same hours twice; reading a new table starts a new key.
  const saveKey = useRef(newOutboxId());
  const groups = useMemo(() => categoryGroups(categories), [categories]);

  useEffect(() => {
    if (opened) {
      setText('');
      setResult(null);
      setError(null);
    }
  }, [opened]);

  const siteChoices = useMemo(
    () => [
      { value: '', label: translate('No site') },
      ...sites.map((site) => ({ value: String(site.id), label: plainDirection(site.name) })),
    ],
    [sites],
  );

  const read = async (source: string | File) => {
    setBusy(true);
    setError(null);
    try {
      const parsed = typeof source === 'string' ? await parseImport(source, today) : await parseImportFile(source, today);
      setResult(parsed);
      saveKey.current = newOutboxId();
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
              site_id: row.suggested_site_id ? String(row.suggested_site_id) : null,
              site_found: row.suggested_site_id ? '' : (row.suggested_site_name ?? ''),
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

  const upload = async (picked: File | null) => {
    if (!picked) return;
    if (picked.size > MAX_FILE_BYTES) {
      setError(translate('That file is too large to import.'));
      return;
    }
    let file: File;
    try {
      file = await asJpegIfHeic(picked);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : translate('Could not read that file.'));
      return;
    }
    await read(file);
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
          site_id: row.site_id ? Number(row.site_id) : null,
        })),
        phrase('Could not import these hours.'),
        saveKey.current,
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
      await applySummary(result.as_of_date, rows, saveKey.current);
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
                'Upload your tracker export (PDF, Word, CSV/TSV, text or a photo), or paste the table. A dated log adds entries; a totals summary adds only what is missing.',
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
              <FileButton onChange={(file) => void upload(file)} accept={ACCEPTED}>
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
                    {sites.length > 0 && (
                      <Table.Td>
                        <Select
                          data={siteChoices}
                          value={row.site_id ?? ''}
                          onChange={(value) => setLogRows((rows) => changeRow(rows, index, { site_id: value || null }))}
                          aria-label={translate('Site')}
                          allowDeselect={false}
                          w={170}
                        />
                        {row.site_found && (
                          <Text size="xs" c="dimmed">
                            {translate('In the file: {name}', { name: isolate(row.site_found) })}
                          </Text>
                        )}
                      </Table.Td>
                    )}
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
