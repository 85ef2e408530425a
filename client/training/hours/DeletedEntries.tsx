import { Alert, Button, Group, Loader, Paper, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchDeleted, hoursKeys } from './api';
import { EntryHistory } from './EntryHistory';
import { formatHours } from '../../core/lib/format';

/**
 * Entries deleted from the log, as they stood, each with its kept history: a deletion is part of
 * the record a supervisor or an audit may ask about. Loaded only when opened.
 */
export function DeletedEntries({ names }: { names: { categories: Map<number, string>; sites: Map<number, string> } }) {
  const [shown, setShown] = useState(false);
  const [open, setOpen] = useState<number | null>(null);
  const deleted = useQuery({
    queryKey: hoursKeys.deleted,
    queryFn: ({ signal }) => fetchDeleted(signal),
    enabled: shown,
    retry: false,
  });

  return (
    <Stack gap="xs">
      <Group>
        <Button variant="subtle" color="gray" size="xs" aria-expanded={shown} onClick={() => setShown((value) => !value)}>
          {shown ? translate('Hide deleted entries') : translate('Deleted entries')}
        </Button>
      </Group>
      {!shown ? null : deleted.isPending && deleted.fetchStatus !== 'idle' ? (
        <Loader size="xs" />
      ) : deleted.isError ? (
        <Alert color="red" p="xs">
          {deleted.error instanceof Error ? deleted.error.message : translate('Could not load the deleted entries.')}
        </Alert>
      ) : (deleted.data ?? []).length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No deleted entries.')}
        </Text>
      ) : (
        <Stack gap="xs" data-testid="deleted-entries">
          {(deleted.data ?? []).map((item) => {
            const category = item.entry.category_id === undefined ? undefined : names.categories.get(item.entry.category_id);
            const site = item.entry.site_id ? names.sites.get(item.entry.site_id) : undefined;
            return (
              <Paper key={item.entry_id} withBorder p="sm" radius="md" data-testid="deleted-entry">
                <Group justify="space-between" wrap="nowrap" align="flex-start">
                  <Stack gap={2} style={{ minWidth: 0 }}>
                    <Group gap="xs">
                      <Text fw={600} td="line-through">
                        {formatHours(item.entry.hours ?? 0)} h
                      </Text>
                      <Text style={{ overflowWrap: 'anywhere' }}>
                        {category ? <ServiceText>{category}</ServiceText> : translate('(deleted)')}
                      </Text>
                      {site && (
                        <Text size="sm" c="dimmed" style={{ overflowWrap: 'anywhere' }}>
                          <ServiceText>{site}</ServiceText>
                        </Text>
                      )}
                    </Group>
                    <Text size="sm" c="dimmed">
                      {formatCalendarDate(item.entry.entry_date)}
                      {' · '}
                      {translate('Deleted {when}', { when: formatInstant(item.deleted_at) })}
                    </Text>
                    {(item.entry.title || item.entry.note) && (
                      <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                        <ServiceText>{item.entry.title || item.entry.note}</ServiceText>
                      </Text>
                    )}
                  </Stack>
                  <Button
                    size="xs"
                    variant="subtle"
                    color="gray"
                    aria-expanded={open === item.entry_id}
                    onClick={() => setOpen(open === item.entry_id ? null : item.entry_id)}
                  >
                    {translate('History')}
                  </Button>
                </Group>
                {open === item.entry_id && (
                  <Paper withBorder p="xs" mt="xs" radius="sm">
                    <EntryHistory entryId={item.entry_id} names={names} />
                  </Paper>
                )}
              </Paper>
            );
          })}
        </Stack>
      )}
    </Stack>
  );
}
