import { Badge, Button, Card, Group, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { DateTime } from 'luxon';
import type { ReactNode } from 'react';
import { phrase, translate } from '../../core/i18n';
import { pluralWord } from '../../core/lib/plural';
import { canRecordAttendance, durationOf, endOf, gapLabel, quickTurnarounds, startOf } from './calendar.logic';
import { ResetCard } from './ResetCard';
import { greetingFor, typeOf, upNext } from './present.logic';
import type { Appointment, CalendarItem } from './types';
import { serviceSentences, translateServiceText } from '../../core/i18n/serviceText';

// Places the service writes on booked sessions, so they read in the clinician's language.
serviceSentences(phrase('Office'), phrase('Telehealth'));

interface Props {
  firstName: string;
  today: CalendarItem[];
  weekCounts: { day: DateTime; count: number }[];
  now: DateTime;
  toConfirm: number;
  confirmSection: ReactNode;
  onOpen: (item: CalendarItem) => void;
  onJoin: (item: Appointment) => void;
  onCheckIn: (item: Appointment) => void;
  onNoShow: (item: Appointment) => void;
  onDecide: (item: Appointment, confirm: boolean) => void;
}

function summary(items: CalendarItem[]): string {
  const n = items.length;
  if (n === 0) return translate('No sessions on the calendar today — a clear day.');
  const external = items.filter((item) => item.external).length;
  const video = items.filter((item) => !item.external && item.meet_url).length;
  const sessions = n - external;
  if (sessions === 0) return translate('{count} {events} today.', { count: n, events: translate(pluralWord(n, 'calendar event')) });
  const head = external
    ? translate('{sessions} {sessionWord} and {external} {eventWord}', {
        sessions,
        sessionWord: translate(pluralWord(sessions, 'session')),
        external,
        eventWord: translate(pluralWord(external, 'calendar event')),
      })
    : `${n} ${translate(pluralWord(n, 'session'))}`;
  return video > 0 ? `${head} · ${translate('{count} by video.', { count: video })}` : `${head} ${translate('today.')}`;
}

export function TodayAgenda({
  firstName,
  today,
  weekCounts,
  now,
  toConfirm,
  confirmSection,
  onOpen,
  onJoin,
  onCheckIn,
  onNoShow,
  onDecide,
}: Props) {
  const next = upNext(today, now);
  const busiest = Math.max(1, ...weekCounts.map((d) => d.count));
  const video = today.filter((item) => !item.external && item.meet_url).length;
  const rows: ReactNode[] = [];
  today.forEach((item, index) => {
    const previous = today[index - 1];
    if (previous) {
      const gap = startOf(item)!.diff(endOf(previous)!, 'minutes').minutes;
      const label = gapLabel(gap);
      if (label) {
        rows.push(
          <Text key={`gap-${index}`} size="xs" c="dimmed" ta="center" py={4}>
            {translate('A free')} {label.amount}
            {translate({ min: ' min', hour: ' hour', hours: ' hours' }[label.unit])}
          </Text>,
        );
      }
    }
    rows.push(
      <AgendaCard
        key={`${item.external ? 'e' : 'a'}${String(item.id ?? item.google_event_id)}`}
        item={item}
        now={now}
        onOpen={onOpen}
        onJoin={onJoin}
        onCheckIn={onCheckIn}
        onNoShow={onNoShow}
        onDecide={onDecide}
      />,
    );
  });

  return (
    <Stack gap="md">
      <div>
        <Title order={3}>
          {translate(greetingFor(now))}, {firstName}
        </Title>
        <Text c="dimmed">{summary(today)}</Text>
      </div>
      {next && (
        <Paper withBorder p="md" radius="md" bg="var(--mantine-primary-color-light)">
          <Group justify="space-between">
            <div>
              <Text size="xs" fw={700} c="indigo">
                {translate('UP NEXT ·')} {startOf(next.item)!.toFormat('h:mm a')}
                {next.minutes < 1
                  ? ` — ${translate('now')}`
                  : next.minutes <= 720
                    ? ` — ${translate('in {minutes} min', { minutes: Math.round(next.minutes) })}`
                    : ` · ${startOf(next.item)!.toFormat('ccc, LLL d')}`}
              </Text>
              <Text fw={600}>{next.item.display_name}</Text>
            </div>
            {next.item.external ? (
              <Button variant="light" onClick={() => onOpen(next.item)}>
                {translate('Details')}
              </Button>
            ) : next.item.meet_url ? (
              <Button onClick={() => onJoin(next.item as Appointment)}>{translate('Join session')}</Button>
            ) : (
              <Button variant="light" onClick={() => onOpen(next.item)}>
                {translate('Open')}
              </Button>
            )}
          </Group>
        </Paper>
      )}
      <ResetCard turnarounds={quickTurnarounds(today)} today={now} />
      {confirmSection}
      <SimpleGrid cols={4}>
        {[
          [weekCounts.reduce((sum, d) => sum + d.count, 0), translate('this week')],
          [today.length, translate('today')],
          [video, translate('video')],
          [toConfirm, translate('to confirm')],
        ].map(([value, label]) => (
          <Paper key={String(label)} withBorder p="sm" radius="md">
            <Text size="xl" fw={700}>
              {value}
            </Text>
            <Text size="xs" c="dimmed">
              {label}
            </Text>
          </Paper>
        ))}
      </SimpleGrid>
      <Stack gap={6}>{rows.length > 0 ? rows : <Text c="dimmed">{translate('A clear day.')}</Text>}</Stack>
      <Paper withBorder p="sm" radius="md">
        <Text size="xs" fw={700} c="dimmed" mb={6}>
          {translate('THIS WEEK')}
        </Text>
        <Group align="flex-end" gap={6} h={80} wrap="nowrap">
          {weekCounts.map(({ day, count }) => (
            <Stack key={day.toISODate()} gap={2} align="center" style={{ flex: 1 }} h="100%" justify="flex-end">
              <div
                style={{
                  width: '100%',
                  height: count === 0 ? 2 : `${Math.max(24, Math.round((count / busiest) * 100))}%`,
                  background: 'var(--mantine-color-indigo-4)',
                  borderRadius: 4,
                }}
                title={String(count)}
              />
              <Text size="xs" c="dimmed">
                {day.toFormat('ccc')}
              </Text>
            </Stack>
          ))}
        </Group>
      </Paper>
    </Stack>
  );
}

function AgendaCard({
  item,
  now,
  onOpen,
  onJoin,
  onCheckIn,
  onNoShow,
  onDecide,
}: Omit<Props, 'firstName' | 'today' | 'weekCounts' | 'toConfirm' | 'confirmSection'> & { item: CalendarItem }) {
  const start = startOf(item)!;
  const type = typeOf(item);
  const past = endOf(item)! < now;
  const appointment = item.external ? null : (item as Appointment);
  return (
    <Card
      withBorder
      radius="md"
      p="sm"
      style={{ borderLeft: `4px solid ${type.accent}`, opacity: past ? 0.6 : 1 }}
      data-testid="agenda-card"
    >
      <Group justify="space-between" wrap="nowrap">
        <Group gap="md" wrap="nowrap">
          <Text fw={600} w={72}>
            {start.toFormat('h:mm a')}
          </Text>
          <div>
            <Text fw={600}>
              {item.display_name || translate('Google Calendar event')}
              {appointment?.is_sample && (
                <Text span c="dimmed">
                  {' '}
                  {translate('· sample')}
                </Text>
              )}
              {appointment?.status === 'requested' && (
                <Text span c="orange">
                  {' '}
                  {translate('· requested')}
                </Text>
              )}
            </Text>
            <Text size="xs" c="dimmed">
              {translate(type.label)} · {durationOf(item)}m{item.location ? ` · ${translateServiceText(item.location)}` : ''}
            </Text>
            {appointment?.status === 'requested' && (
              <Text size="xs" c="orange">
                {translate('Client requested this time from the portal.')}
              </Text>
            )}
          </div>
        </Group>
        <Group gap={6} wrap="nowrap">
          {appointment?.attendance_status === 'checked_in' && <Badge color="green">{translate('✓ On time')}</Badge>}
          {appointment?.attendance_status === 'late' && (
            <Badge color="yellow">{translate('⏰ {minutes} min late', { minutes: appointment.minutes_late ?? 0 })}</Badge>
          )}
          {appointment?.status === 'no_show' && <Badge color="red">{translate('No-show')}</Badge>}
          {appointment?.status === 'requested' && (
            <>
              <Button size="xs" onClick={() => onDecide(appointment, true)}>
                {translate('✓ Confirm')}
              </Button>
              <Button size="xs" variant="default" onClick={() => onDecide(appointment, false)}>
                {translate('Decline')}
              </Button>
            </>
          )}
          {appointment && canRecordAttendance(appointment) && (
            <>
              <Button size="xs" color="green" variant="light" onClick={() => onCheckIn(appointment)}>
                {translate('✓ Check In')}
              </Button>
              <Button size="xs" color="red" variant="subtle" onClick={() => onNoShow(appointment)}>
                {translate('No-Show')}
              </Button>
            </>
          )}
          {appointment && appointment.patient_id !== null && !past && (
            <Button size="xs" variant="light" onClick={() => onJoin(appointment)}>
              {translate('Join')}
            </Button>
          )}
          <Button size="xs" variant="default" onClick={() => onOpen(item)}>
            {item.external ? translate('Details') : translate('Open')}
          </Button>
        </Group>
      </Group>
    </Card>
  );
}
