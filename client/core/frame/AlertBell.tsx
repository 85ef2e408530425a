import {
  ActionIcon,
  Alert,
  Button,
  Divider,
  Group,
  Indicator,
  Loader,
  Popover,
  ScrollArea,
  Stack,
  Text,
  UnstyledButton,
} from '@mantine/core';
import { IconBell } from '@tabler/icons-react';
import { useState } from 'react';
import { translate } from '../i18n';
import { formatDateTime } from '../lib/format';
import { useWorkspace } from '../routes/useWorkspace';
import { useAlerts } from './alerts';
import { alertDestination, isUnread, type AlertRow } from './alerts.logic';
import { useFollowLink } from './useFollowLink';
import classes from './frame.module.css';
import { ServiceText } from '../ui/ServiceText';

function bellTitle(unread: number): string {
  if (unread === 0) return translate('No new alerts');
  return translate(unread === 1 ? '{n} new alert' : '{n} new alerts', { n: unread });
}

function listHeading(count: number): string {
  if (count === 0) return translate('No alerts');
  return translate(count === 1 ? '{n} Alert' : '{n} Alerts', { n: count });
}

function alertTime(value: string | null | undefined): string {
  if (!value) return '';
  return formatDateTime(new Date(value));
}

function AlertItem({ alert, onOpen }: { alert: AlertRow; onOpen(alert: AlertRow): void }) {
  const unread = isUnread(alert);
  return (
    <UnstyledButton className={classes.alertItem} data-unread={unread || undefined} onClick={() => onOpen(alert)}>
      <Group gap="xs" wrap="nowrap" align="flex-start">
        <span className={classes.unreadDot} data-unread={unread || undefined} aria-hidden />
        <Stack gap={2} style={{ minWidth: 0 }}>
          <Text size="sm" fw={unread ? 600 : 500} lineClamp={1}>
            {alert.title || alert.alert_type ? <ServiceText>{alert.title || alert.alert_type}</ServiceText> : translate('Review')}
          </Text>
          {alert.client_name && (
            <Text size="xs" c="var(--nuvo-accent-text)">
              <ServiceText>{alert.client_name}</ServiceText>
            </Text>
          )}
          {alert.description && (
            <Text size="xs" c="dimmed" lineClamp={2}>
              <ServiceText>{alert.description}</ServiceText>
            </Text>
          )}
          <Text size="xs" c="var(--nuvo-faint)">
            {alertTime(alert.created_at)}
          </Text>
        </Stack>
      </Group>
    </UnstyledButton>
  );
}

/** The header's alerts: unread count on the bell, the list, and where each alert leads. */
export function AlertBell() {
  const [opened, setOpened] = useState(false);
  const { therapist, mobile } = useWorkspace();
  const { query, markRead, dismissAll } = useAlerts(!!therapist);
  const follow = useFollowLink();
  const alerts = query.data ?? [];
  const unread = alerts.filter(isUnread).length;
  const title = bellTitle(unread);

  const open = (alert: AlertRow) => {
    setOpened(false);
    if (isUnread(alert)) markRead.mutate(alert.id);
    follow(alertDestination(alert, mobile));
  };

  return (
    <Popover opened={opened} onChange={setOpened} position="bottom-end" width={360} shadow="lg" withArrow>
      <Popover.Target>
        <Indicator label={unread > 99 ? '99+' : unread} size={16} disabled={unread === 0} color="red" offset={6}>
          <ActionIcon variant="subtle" color="gray" size="lg" title={title} aria-label={title} onClick={() => setOpened((o) => !o)}>
            <IconBell size={20} stroke={1.7} />
          </ActionIcon>
        </Indicator>
      </Popover.Target>
      <Popover.Dropdown p={0}>
        <Group justify="space-between" px="md" py="sm">
          <Text fw={600}>{listHeading(alerts.length)}</Text>
          {alerts.length > 0 && (
            <Button size="compact-sm" variant="subtle" loading={dismissAll.isPending} onClick={() => dismissAll.mutate()}>
              {translate('Clear all')}
            </Button>
          )}
        </Group>
        <Divider />
        {dismissAll.error && (
          <Alert color="red" variant="light" radius={0} py="xs">
            {dismissAll.error.message}
          </Alert>
        )}
        {query.isPending ? (
          <Group justify="center" p="lg">
            <Loader size="sm" />
          </Group>
        ) : query.isError ? (
          <Text size="sm" c="red.4" p="md" role="alert">
            {query.error.message}
          </Text>
        ) : alerts.length === 0 ? (
          <Text size="sm" c="dimmed" p="md">
            {translate('You are all caught up.')}
          </Text>
        ) : (
          <ScrollArea.Autosize mah={420}>
            <Stack gap={0}>
              {alerts.map((alert) => (
                <AlertItem key={alert.id} alert={alert} onOpen={open} />
              ))}
            </Stack>
          </ScrollArea.Autosize>
        )}
      </Popover.Dropdown>
    </Popover>
  );
}
