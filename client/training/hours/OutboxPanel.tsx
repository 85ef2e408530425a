import { Alert, Badge, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import type { OutboxItem } from '../../core/lib/outbox';
import type { EntryFields } from './types';
import { formatHours } from '../../core/lib/format';

const fieldsOf = (item: OutboxItem) => (item.body ?? {}) as Partial<EntryFields>;

/** What waits on this device: entries saved offline, and those the service refused, to edit or discard. */
export function OutboxPanel({
  pending,
  couldNotSync,
  needsSignIn,
  onEdit,
  onDiscard,
}: {
  pending: OutboxItem[];
  couldNotSync: OutboxItem[];
  needsSignIn: boolean;
  onEdit(item: OutboxItem): void;
  onDiscard(item: OutboxItem): void;
}) {
  if (pending.length === 0 && couldNotSync.length === 0) return null;
  return (
    <Stack gap="xs">
      {pending.length > 0 && (
        <Alert color="blue" title={translate('Saved offline — will sync when you reconnect.')} data-testid="outbox-pending">
          <Stack gap={4}>
            {needsSignIn && <Text size="sm">{translate('Sign in again to send these entries.')}</Text>}
            {pending.map((item) => (
              <Text size="sm" key={item.id}>
                {formatCalendarDate(fieldsOf(item).entry_date)} · {formatHours(Number(fieldsOf(item).hours) || 0)} h
              </Text>
            ))}
          </Stack>
        </Alert>
      )}
      {couldNotSync.length > 0 && (
        <Paper withBorder p="sm" radius="md" data-testid="outbox-failed">
          <Text fw={600} c="red" mb="xs">
            {translate('Could not sync')}
          </Text>
          <Stack gap="xs">
            {couldNotSync.map((item) => (
              <Group key={item.id} justify="space-between" wrap="nowrap">
                <Stack gap={0}>
                  <Text size="sm">
                    {formatCalendarDate(fieldsOf(item).entry_date)} · {formatHours(Number(fieldsOf(item).hours) || 0)} h
                  </Text>
                  <Text size="xs" c="red">
                    {item.failed?.error}
                  </Text>
                </Stack>
                <Group gap="xs" wrap="nowrap">
                  <Button size="xs" variant="light" onClick={() => onEdit(item)}>
                    {translate('Edit and resend')}
                  </Button>
                  <Button size="xs" variant="subtle" color="red" onClick={() => onDiscard(item)}>
                    {translate('Discard')}
                  </Button>
                </Group>
              </Group>
            ))}
          </Stack>
        </Paper>
      )}
    </Stack>
  );
}

export function OfflinePill({ offline }: { offline: boolean }) {
  if (!offline) return null;
  return (
    <Badge color="gray" variant="filled" data-testid="offline-pill">
      {translate('Offline · saved locally')}
    </Badge>
  );
}
