import { Badge, Button, Card, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { DateTime } from 'luxon';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { canRecordAttendance, durationOf, endOf, startOf } from './calendar.logic';
import { STATUS_LABELS, typeOf } from './present.logic';
import type { Appointment, CalendarItem } from './types';
import { translateServiceText } from '../../core/i18n/serviceText';

export interface CardActions {
  onOpen: (item: Appointment) => void;
  onReminder: (item: Appointment) => void;
  onDecide: (item: Appointment, confirm: boolean) => Promise<void>;
}

function ItemCard({ item, now, onOpen, onReminder, onDecide }: { item: CalendarItem; now: DateTime } & CardActions) {
  const [deciding, setDeciding] = useState<'confirm' | 'decline' | null>(null);
  const start = startOf(item)!;
  const end = endOf(item)!;
  const type = typeOf(item);
  const appointment = item.external ? null : (item as Appointment);
  const future = start > now;
  const status = (appointment?.status ?? '').toLowerCase();
  const body = (
    <Group justify="space-between" wrap="nowrap" align="flex-start" gap="xs">
      <div style={{ minWidth: 0 }}>
        <Text size="xs" c="dimmed">
          {start.toFormat('h:mm a')} – {end.toFormat('h:mm a')}
        </Text>
        <Text fw={600} size="sm" style={{ overflowWrap: 'anywhere' }}>
          {item.display_name || translate('Google Calendar event')}
          {appointment?.is_sample && (
            <Text span size="xs" c="dimmed">
              {' '}
              {translate('· sample')}
            </Text>
          )}
        </Text>
        <Text size="xs" c="dimmed" style={{ overflowWrap: 'anywhere' }}>
          {translate(type.label)} · {translate('{minutes} min', { minutes: durationOf(item) })}
          {item.external ? '' : appointment?.location ? ` · ${translateServiceText(appointment.location)}` : ''}
        </Text>
      </div>
      {status && status !== 'scheduled' && (
        <Badge size="sm" variant="light" color={status === 'no_show' ? 'red' : status === 'requested' ? 'orange' : 'gray'}>
          {translate(STATUS_LABELS[status] ?? status)}
        </Badge>
      )}
    </Group>
  );
  return (
    <Card
      withBorder
      radius="md"
      p="sm"
      data-testid="m-appointment"
      style={{ borderLeft: `4px solid ${type.accent}`, opacity: end < now ? 0.6 : 1 }}
    >
      {appointment ? (
        <UnstyledButton onClick={() => onOpen(appointment)} aria-label={translate('Open')} w="100%">
          {body}
        </UnstyledButton>
      ) : (
        body
      )}
      {appointment && status === 'requested' && (
        <Stack gap={6} mt={6}>
          <Text size="xs" c="orange">
            {translate('Client requested this time from the portal.')}
          </Text>
          <Group gap="xs">
            {(['confirm', 'decline'] as const).map((choice) => (
              <Button
                key={choice}
                size="compact-xs"
                variant={choice === 'confirm' ? 'filled' : 'default'}
                loading={deciding === choice}
                disabled={deciding !== null && deciding !== choice}
                onClick={() => {
                  setDeciding(choice);
                  void onDecide(appointment, choice === 'confirm').finally(() => setDeciding(null));
                }}
              >
                {choice === 'confirm' ? translate('✓ Confirm') : translate('Decline')}
              </Button>
            ))}
          </Group>
        </Stack>
      )}
      {appointment && future && canRecordAttendance(appointment) && appointment.patient_id !== null && (
        <Group mt={6}>
          <Button size="compact-xs" variant="light" onClick={() => onReminder(appointment)}>
            {translate('Send reminder text')}
          </Button>
        </Group>
      )}
    </Card>
  );
}

export function DayList({ items, now, actions }: { items: CalendarItem[]; now: DateTime; actions: CardActions }) {
  if (items.length === 0)
    return (
      <Text size="sm" c="dimmed" ta="center" py="md">
        {translate('Nothing scheduled this day.')}
      </Text>
    );
  return (
    <Stack gap="xs">
      {items.map((item) => (
        <ItemCard key={`${item.external ? 'e' : 'a'}${String(item.id ?? item.google_event_id)}`} item={item} now={now} {...actions} />
      ))}
    </Stack>
  );
}
