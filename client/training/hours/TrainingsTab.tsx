import { Alert, Badge, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { IconPlus } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchEntries, hoursKeys } from './api';
import { trainingsOf } from './hours.logic';
import type { HoursCategory, HoursEntry } from './types';
import { formatHours } from '../../core/lib/format';

/** Trainings and CEs from the recent log, with their total; adding starts in the training category. */
export function TrainingsTab({
  categories,
  loggedAllTime,
  onAdd,
  onEdit,
}: {
  categories: HoursCategory[];
  /** The log's all-time training hours; the list below holds only the recent entries, so it may undercount. */
  loggedAllTime?: number;
  onAdd(): void;
  onEdit(entry: HoursEntry): void;
}) {
  const entries = useQuery({ queryKey: hoursKeys.entries(500), queryFn: ({ signal }) => fetchEntries(500, signal), retry: false });
  const { rows, total: listed } = trainingsOf(entries.data ?? [], categories);
  const total = loggedAllTime ?? listed;

  return (
    <Stack gap="sm">
      <Group justify="space-between">
        <Text fw={600} data-testid="trainings-total">
          {translate('{hours} hrs of trainings and CEs', { hours: formatHours(total) })}
        </Text>
        <Button size="xs" leftSection={<IconPlus size={14} />} onClick={onAdd}>
          {translate('Add training')}
        </Button>
      </Group>
      {entries.isPending && <Text c="dimmed">{translate('Loading your hours…')}</Text>}
      {entries.isError && (
        <Alert color="red">
          <Group justify="space-between">
            <Text size="sm">{entries.error instanceof Error ? entries.error.message : translate('Could not load your hours.')}</Text>
            <Button size="xs" variant="light" color="red" onClick={() => void entries.refetch()}>
              {translate('Retry')}
            </Button>
          </Group>
        </Alert>
      )}
      {entries.isSuccess && rows.length === 0 && (
        <Text c="dimmed">{translate('No trainings logged yet. Workshops, seminars and CEs you add show here.')}</Text>
      )}
      {rows.map((entry) => (
        <Paper key={entry.id} withBorder p="sm" radius="md" data-testid="training-row">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <Stack gap={2} style={{ minWidth: 0 }}>
              <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
                {entry.title ? <ServiceText>{entry.title}</ServiceText> : translate('Untitled training')}
              </Text>
              <Group gap="xs">
                <Text size="sm" c="dimmed">
                  {formatCalendarDate(entry.entry_date)}
                </Text>
                {entry.provider && (
                  <Badge variant="light" maw="100%">
                    <ServiceText>{entry.provider}</ServiceText>
                  </Badge>
                )}
              </Group>
            </Stack>
            <Group gap="xs" wrap="nowrap">
              <Text fw={600}>{formatHours(entry.hours)} h</Text>
              <Button size="xs" variant="subtle" onClick={() => onEdit(entry)}>
                {translate('Edit')}
              </Button>
            </Group>
          </Group>
        </Paper>
      ))}
    </Stack>
  );
}
