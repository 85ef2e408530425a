import { Alert, Badge, Button, Group, Paper, Select, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { clearImports, deleteEntry, hoursKeys } from './api';
import { DeletedEntries } from './DeletedEntries';
import { categoryGroups } from './EntryDialog';
import { EntryHistory } from './EntryHistory';
import { formatClock, SITE_SWATCH } from './hours.logic';
import type { HoursCategory, HoursEntry, HoursSite } from './types';
import { ServiceText } from '../../core/ui/ServiceText';
import { formatHours } from '../../core/lib/format';

/** Every entry, newest first, with edit, delete and undoing a totals import. */
export function LogTab({
  entries,
  categories,
  sites,
  loading,
  onEdit,
  onChanged,
}: {
  entries: HoursEntry[];
  categories: HoursCategory[];
  sites: HoursSite[];
  loading: boolean;
  onEdit(entry: HoursEntry): void;
  onChanged(): void;
}) {
  const { confirm, dialogs } = useDialogs();
  const queryClient = useQueryClient();
  const [filter, setFilter] = useState<string | null>(null);
  const [notice, setNotice] = useState<{ tone: 'red' | 'teal'; text: string } | null>(null);
  const [open, setOpen] = useState<number | null>(null);
  const names = useMemo(() => new Map(categories.map((category) => [category.id, category.name])), [categories]);
  const colorOf = useMemo(() => new Map(sites.map((site) => [site.id, SITE_SWATCH[site.color]])), [sites]);
  // Archived sites are named by the entries still filed under them.
  const siteNames = useMemo(() => {
    const map = new Map<number, string>();
    for (const entry of entries) if (entry.site_id && entry.site_name) map.set(entry.site_id, entry.site_name);
    for (const site of sites) map.set(site.id, site.name);
    return map;
  }, [entries, sites]);
  const shown = filter ? entries.filter((entry) => String(entry.category_id) === filter) : entries;
  const imported = entries.filter((entry) => entry.source === 'import_summary');

  const remove = async (entry: HoursEntry) => {
    if (
      !(await confirm({
        title: translate('Delete'),
        message: translate('Delete this entry?'),
        confirmLabel: translate('Delete'),
        danger: true,
      }))
    )
      return;
    try {
      await deleteEntry(entry.id);
      void queryClient.invalidateQueries({ queryKey: hoursKeys.deleted });
      void queryClient.invalidateQueries({ queryKey: hoursKeys.history(entry.id) });
      onChanged();
    } catch (failure) {
      setNotice({ tone: 'red', text: failure instanceof Error ? failure.message : translate('Could not delete the entry.') });
    }
  };

  const undoImport = async () => {
    const message = translate(
      'Remove all hours that came from a totals-summary import? Your manually logged and signed-session hours stay. You can re-import right after.',
    );
    if (!(await confirm({ title: translate('Undo import'), message, danger: true }))) return;
    try {
      const result = await clearImports();
      setNotice({
        tone: 'teal',
        text:
          result.deleted === 1
            ? translate('Removed 1 imported entry ({hours} hrs). You can re-import now with the corrected mapping.', {
                hours: formatHours(result.hours),
              })
            : translate('Removed {n} imported entries ({hours} hrs). You can re-import now with the corrected mapping.', {
                n: result.deleted,
                hours: formatHours(result.hours),
              }),
      });
      onChanged();
    } catch (failure) {
      setNotice({ tone: 'red', text: failure instanceof Error ? failure.message : translate('Could not undo the import.') });
    }
  };

  return (
    <Stack gap="sm">
      <Group justify="space-between">
        <Select
          data={[{ group: '', items: [{ value: '', label: translate('All categories') }] }, ...categoryGroups(categories)]}
          value={filter ?? ''}
          onChange={(value) => setFilter(value || null)}
          aria-label={translate('Category')}
          w={280}
        />
        {imported.length > 0 && (
          <Button variant="light" color="orange" size="xs" onClick={() => void undoImport()}>
            {translate('Undo import ({n})', { n: imported.length })}
          </Button>
        )}
      </Group>
      {notice && <Alert color={notice.tone}>{notice.text}</Alert>}
      {/* Above the entries: the log runs to thousands of rows. */}
      {!loading && <DeletedEntries names={{ categories: names, sites: siteNames }} />}
      {loading && <Text c="dimmed">{translate('Loading your hours…')}</Text>}
      {!loading && shown.length === 0 && <Text c="dimmed">{translate('No entries yet. Use "Log hours" to add your first.')}</Text>}
      {shown.map((entry) => (
        <Paper key={entry.id} withBorder p="sm" radius="md" data-testid="hours-entry">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <Stack gap={2} style={{ minWidth: 0 }}>
              <Group gap="xs">
                <Text fw={600}>{formatHours(entry.hours)} h</Text>
                <Text style={{ overflowWrap: 'anywhere' }}>
                  {names.has(entry.category_id) ? <ServiceText>{names.get(entry.category_id)}</ServiceText> : translate('(deleted)')}
                </Text>
                {entry.site_id && siteNames.has(entry.site_id) && (
                  <Badge variant="dot" color={colorOf.get(entry.site_id) ?? 'gray'} maw="100%" data-testid="entry-site-chip">
                    <ServiceText>{siteNames.get(entry.site_id)}</ServiceText>
                  </Badge>
                )}
                {entry.provider && (
                  <Badge variant="light" maw="100%">
                    <ServiceText>{entry.provider}</ServiceText>
                  </Badge>
                )}
                {entry.source === 'import_summary' && (
                  <Badge variant="light" color="orange">
                    {translate('Imported')}
                  </Badge>
                )}
              </Group>
              <Text size="sm" c="dimmed">
                {formatCalendarDate(entry.entry_date)}
                {entry.start_time && entry.end_time ? ` · ${formatClock(entry.start_time)} – ${formatClock(entry.end_time)}` : ''}
              </Text>
              {(entry.title || entry.note) && (
                <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                  <ServiceText>{entry.title || entry.note}</ServiceText>
                </Text>
              )}
            </Stack>
            <Group gap="xs" wrap="nowrap">
              <Button size="xs" variant="subtle" onClick={() => onEdit(entry)}>
                {translate('Edit')}
              </Button>
              <Button
                size="xs"
                variant="subtle"
                color="gray"
                aria-expanded={open === entry.id}
                onClick={() => setOpen(open === entry.id ? null : entry.id)}
              >
                {translate('History')}
              </Button>
              <Button size="xs" variant="subtle" color="red" onClick={() => void remove(entry)}>
                {translate('Delete')}
              </Button>
            </Group>
          </Group>
          {open === entry.id && (
            <Paper withBorder p="xs" mt="xs" radius="sm">
              <EntryHistory entryId={entry.id} names={{ categories: names, sites: siteNames }} />
            </Paper>
          )}
        </Paper>
      ))}
      {dialogs}
    </Stack>
  );
}
