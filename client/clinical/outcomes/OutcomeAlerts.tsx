import { Badge, Button, Card, Group, Loader, SegmentedControl, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { readStorage, writeStorage } from '../../core/lib/storage';
import { deleteAlert, fetchAlerts, fetchOverdue, markAlertRead, outcomeKeys } from './api';
import { filterAlerts, readSnoozes, snooze, SNOOZE_KEY, visibleOverdue, type AlertFilter } from './outcomes.logic';
import type { OutcomeAlert } from './types';
import { SEVERITY_STYLE } from './outcomesShared';

/** The alerts list and the overdue measures, with read, snooze and remove. */
export function OutcomeAlerts({ filter, setFilter }: { filter: AlertFilter; setFilter: (f: AlertFilter) => void }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  const overdue = useQuery({ queryKey: outcomeKeys.overdue, queryFn: fetchOverdue });
  const [snoozes, setSnoozes] = useState(() => readSnoozes(readStorage(SNOOZE_KEY)));
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['outcomes'] });
  const read = useMutation({ mutationFn: markAlertRead, onSettled: refresh });
  const remove = useMutation({ mutationFn: deleteAlert, onSettled: refresh });
  const readAll = useMutation({
    mutationFn: async (list: OutcomeAlert[]) => {
      for (const alert of list) await markAlertRead(alert.id);
    },
    onSettled: refresh,
  });
  const clearAll = useMutation({
    mutationFn: async (list: OutcomeAlert[]) => {
      for (const alert of list) await deleteAlert(alert.id);
    },
    onSettled: refresh,
  });
  const shown = filterAlerts(alerts.data ?? [], filter);
  const unread = (alerts.data ?? []).filter((a) => !a.is_read);
  const reminders = visibleOverdue(overdue.data ?? [], snoozes, Date.now());
  return (
    <Stack>
      <Group justify="space-between">
        <SegmentedControl
          value={filter}
          onChange={(value) => setFilter(value as AlertFilter)}
          data={[
            { value: 'all', label: translate('All') },
            { value: 'unread', label: translate('Unread') },
            { value: 'critical', label: translate('🚨 Critical') },
          ]}
        />
        <Group gap="xs">
          <Text size="sm" c="dimmed">
            {translate('{n} alerts', { n: shown.length })}
          </Text>
          {unread.length > 0 && (
            <Button size="xs" variant="default" onClick={() => readAll.mutate(unread)} loading={readAll.isPending}>
              {translate('Mark all as read')}
            </Button>
          )}
          {shown.length > 0 && (
            <Button size="xs" variant="subtle" color="red" onClick={() => clearAll.mutate(shown)} loading={clearAll.isPending}>
              {translate('Clear all')}
            </Button>
          )}
        </Group>
      </Group>
      {alerts.isPending ? (
        <Loader />
      ) : shown.length === 0 ? (
        <Card withBorder>
          <Text fw={600}>{translate('No alerts')}</Text>
          <Text c="dimmed">{translate('Your caseload looks stable')}</Text>
        </Card>
      ) : (
        shown.map((alert) => {
          const style = SEVERITY_STYLE[alert.severity] ?? (SEVERITY_STYLE.INFO as { label: string; icon: string; color: string });
          return (
            <Card
              key={alert.id}
              withBorder
              padding="sm"
              style={{ cursor: alert.patient_id ? 'pointer' : undefined, borderLeft: `4px solid var(--mantine-color-${style.color}-6)` }}
              onClick={() => alert.patient_id && navigate(`/patients/${alert.patient_id}`)}
              data-testid="outcome-alert"
            >
              <Group justify="space-between" wrap="nowrap" align="flex-start">
                <Stack gap={2}>
                  <Group gap="xs">
                    <Badge color={style.color} variant="light">
                      {style.icon} {translate(style.label)}
                    </Badge>
                    {alert.client_label && <Text fw={600}>{alert.client_label}</Text>}
                    {!alert.is_read && <Badge size="xs" circle color="blue" aria-label={translate('Unread')} />}
                  </Group>
                  <Text fw={500}>{alert.title}</Text>
                  <Text size="sm" c="dimmed">
                    {alert.description}
                  </Text>
                  <Text size="xs" c="dimmed">
                    {formatInstant(alert.created_at)}
                  </Text>
                </Stack>
                <Group gap={4} wrap="nowrap" onClick={(event) => event.stopPropagation()}>
                  {!alert.is_read && (
                    <Button size="compact-xs" variant="default" onClick={() => read.mutate(alert.id)}>
                      {translate('Mark read')}
                    </Button>
                  )}
                  <Button size="compact-xs" variant="subtle" color="red" onClick={() => remove.mutate(alert.id)}>
                    {translate('Dismiss')}
                  </Button>
                </Group>
              </Group>
            </Card>
          );
        })
      )}
      <Title order={4} mt="md">
        {translate('Overdue Assessments ({n})', { n: reminders.length })}
      </Title>
      {reminders.map((reminder) => (
        <Card key={reminder.patient_id} withBorder padding="sm" data-testid="overdue-row">
          <Group justify="space-between">
            <Stack gap={0}>
              <Text fw={600}>{reminder.client_label ?? translate('Client')}</Text>
              <Text size="sm" c="dimmed">
                {reminder.days_overdue === null ? translate('Never assessed') : translate('{n}d overdue', { n: reminder.days_overdue })} ·{' '}
                {translate('Missing: {ids}', { ids: reminder.template_types_overdue.map((id) => id.toUpperCase()).join(', ') })}
              </Text>
            </Stack>
            <Group gap="xs">
              <Button size="xs" variant="default" onClick={() => navigate(`/patients/${reminder.patient_id}`)}>
                {translate('Schedule')}
              </Button>
              <Button
                size="xs"
                variant="subtle"
                onClick={() => {
                  const next = snooze(snoozes, reminder.patient_id, Date.now());
                  writeStorage(SNOOZE_KEY, JSON.stringify(next));
                  setSnoozes(next);
                }}
              >
                {translate('Done')}
              </Button>
            </Group>
          </Group>
        </Card>
      ))}
    </Stack>
  );
}
