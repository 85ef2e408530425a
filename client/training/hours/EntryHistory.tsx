import { Alert, Loader, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchHistory, hoursKeys } from './api';
import { historyChanges } from './hours.logic';

/** Who changed an entry, when, and what each field held before and after. */
export function EntryHistory({
  entryId,
  names,
}: {
  entryId: number;
  names: { categories: Map<number, string>; sites: Map<number, string> };
}) {
  const history = useQuery({
    queryKey: hoursKeys.history(entryId),
    queryFn: ({ signal }) => fetchHistory(entryId, signal),
    retry: false,
  });
  if (history.isPending) return <Loader size="xs" />;
  if (history.isError) {
    return (
      <Alert color="red" p="xs">
        {history.error instanceof Error ? history.error.message : translate('Could not load the history of this entry.')}
      </Alert>
    );
  }
  if (history.data.length === 0) {
    return (
      <Text size="sm" c="dimmed">
        {translate('No edits yet. Every change you make to this entry will be recorded here.')}
      </Text>
    );
  }
  return (
    <Stack gap="xs" data-testid="entry-history">
      {history.data.map((item, index) => {
        const changes = historyChanges(item, names, (day) => formatCalendarDate(day));
        const when = item.changed_at ? formatInstant(item.changed_at) : '';
        return (
          <Stack key={`${item.changed_at ?? ''}-${index}`} gap={0}>
            <Text size="xs" c="dimmed">
              {item.changed_by_name ? translate('{when} · {who}', { when, who: item.changed_by_name }) : when}
            </Text>
            {item.change_type === 'delete' ? (
              <Text size="sm">{translate('Entry deleted')}</Text>
            ) : changes.length === 0 ? (
              <Text size="sm">{translate('Updated')}</Text>
            ) : (
              changes.map((change) => (
                <Text key={change.field} size="sm" style={{ overflowWrap: 'anywhere' }}>
                  {translate(change.field)}: <ServiceText>{change.before || '—'}</ServiceText> →{' '}
                  <ServiceText>{change.after || '—'}</ServiceText>
                </Text>
              ))
            )}
          </Stack>
        );
      })}
    </Stack>
  );
}
