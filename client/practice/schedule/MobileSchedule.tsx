import {
  ActionIcon,
  Alert,
  Button,
  Drawer,
  Group,
  Loader,
  Paper,
  ScrollArea,
  SegmentedControl,
  Stack,
  Text,
  Title,
  UnstyledButton,
} from '@mantine/core';
import { IconChevronLeft, IconChevronRight, IconPlus } from '@tabler/icons-react';
import { DateTime } from 'luxon';
import { useMemo, useState } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { announceAppointment, createAppointment, scheduleKeys } from './api';
import { AppointmentEditor, saveWithChecks } from './AppointmentEditor';
import { AppointmentFields, trimmedOrNull, useAppointmentDraft } from './AppointmentFields';
import { dayKey, isHiddenStatus, isHourMinute, itemsByDay, localToInstant, startOf, weekDays } from './calendar.logic';
import { ConfirmOutcomes } from './ConfirmOutcomes';
import { MiniMonth } from './MonthGrid';
import { followsUpNoShows, NoShowFollowUp } from './NoShowFollowUp';
import { useSchedule } from './useSchedule';
import type { Appointment, ClientOption, ScheduleProfile } from './types';
import { DayList, type CardActions } from './MobileDayList';

type View = 'day' | 'week' | 'month';

/** Seven days starting yesterday: the days a clinician reaches for on the phone. */
export function dayStrip(today: DateTime): DateTime[] {
  const first = today.startOf('day').minus({ days: 1 });
  return Array.from({ length: 7 }, (_, index) => first.plus({ days: index }));
}

interface SheetProps {
  date: string;
  clients: ClientOption[];
  profile: ScheduleProfile | null;
  dialogs: ReturnType<typeof useDialogs>;
  onClose: () => void;
  onSaved: (items: Appointment[]) => void;
}

/** The phone's new-appointment sheet: one client, one time, no series (the desktop editor does those). */
export function NewAppointmentSheet({ date: initialDate, clients, profile, dialogs, onClose, onSaved }: SheetProps) {
  const [draft, change] = useAppointmentDraft(() => ({
    patient: null,
    type: profile?.default_appointment_type || 'individual',
    date: initialDate,
    time: '09:00',
    duration: String(profile?.default_session_duration || 50),
    location: '',
    notes: '',
  }));
  const { patient, type, date, time, duration, location, notes } = draft;
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setError(null);
    if (!patient) return setError(translate('Choose a client before scheduling an appointment.'));
    const start = date && isHourMinute(time) ? localToInstant(date, time) : null;
    if (!start) return setError(translate('Date and time required.'));
    const minutes = Number(duration) || 50;
    const end = DateTime.fromISO(start).plus({ minutes }).toUTC().toISO({ suppressMilliseconds: true });
    setSaving(true);
    const result = await saveWithChecks(
      (extra) =>
        createAppointment({
          patientId: Number(patient),
          appointmentType: type,
          scheduledStart: start,
          scheduledEnd: end,
          durationMinutes: minutes,
          location: trimmedOrNull(location),
          notes: trimmedOrNull(notes),
          recurrenceRule: null,
          ...extra,
        }),
      dialogs,
      { overlapQuestion: translate('This overlaps another appointment. Schedule it anyway?') },
    );
    setSaving(false);
    // A failed save keeps the sheet open with everything typed.
    if (typeof result === 'string') return setError(result);
    onSaved(result);
  };

  return (
    <Drawer
      opened
      onClose={onClose}
      position="bottom"
      size="auto"
      radius="md"
      title={translate('New appointment')}
      styles={{ body: { paddingBottom: 'calc(var(--mantine-spacing-md) + env(safe-area-inset-bottom))' } }}
    >
      <Stack gap="sm" data-testid="m-new-appointment">
        <AppointmentFields draft={draft} onChange={change} clients={clients} compact />
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
        <Button fullWidth onClick={() => void save()} loading={saving}>
          {translate('Schedule appointment')}
        </Button>
      </Stack>
    </Drawer>
  );
}

/** The schedule on a phone: a day at a time, with its own week and month lists. */
export default function MobileSchedule() {
  const dialogs = useDialogs();
  const schedule = useSchedule<View>('day');
  const { therapist, items, clients, profile, refresh, queryClient, preLicensed, unconfirmed, view, setView } = schedule;
  const { selected, setSelected, shift, editor, setEditor, message, setMessage, say, confirmed, confirm, mergeSaved } = schedule;
  const now = DateTime.local();
  const [sheet, setSheet] = useState(false);

  const shown = useMemo(() => (items.data ?? []).filter((item) => !isHiddenStatus(item.status)), [items.data]);
  const byDay = useMemo(() => itemsByDay(shown), [shown]);
  const strip = dayStrip(now);
  const dayItems = (day: DateTime) => byDay.get(dayKey(day)) ?? [];

  const onSaved = (saved: Appointment[]) => {
    mergeSaved(saved);
    setSheet(false);
    setEditor(null);
    const first = saved[0];
    const start = first ? startOf(first) : null;
    if (start) setSelected(start.startOf('day'));
    announceAppointment(first);
    say(translate('Appointment saved.'));
  };

  const { onReminder, onDecide } = schedule;
  const actions: CardActions = {
    onOpen: (appointment) => setEditor({ appointment }),
    onReminder: (appointment) => void onReminder(appointment),
    onDecide,
  };

  let content;
  if (items.isPending) {
    content = (
      <Group justify="center" p="xl" gap="xs" data-testid="m-schedule-loading">
        <Loader size="sm" />
        <Text c="dimmed">{translate('Loading schedule...')}</Text>
      </Group>
    );
  } else if (items.isError && !items.data) {
    content = (
      <Alert color="red" title={translate("Couldn't load schedule.")}>
        <Button size="xs" variant="light" color="red" mt={4} onClick={refresh}>
          {translate('Retry')}
        </Button>
      </Alert>
    );
  } else if (view === 'day') {
    content = (
      <Stack gap="sm">
        <Text fw={600} size="sm">
          {selected.toFormat('cccc, LLLL d')}
        </Text>
        <DayList items={dayItems(selected)} now={now} actions={actions} />
      </Stack>
    );
  } else if (view === 'week') {
    content = (
      <Stack gap="md">
        <Group justify="space-between">
          <ActionIcon variant="default" onClick={() => shift(-1)} aria-label={translate('Previous')}>
            <IconChevronLeft size={16} />
          </ActionIcon>
          <Text fw={600} size="sm">
            {weekDays(selected)[0]!.toFormat('LLL d')} – {weekDays(selected)[6]!.toFormat('LLL d')}
          </Text>
          <ActionIcon variant="default" onClick={() => shift(1)} aria-label={translate('Next')}>
            <IconChevronRight size={16} />
          </ActionIcon>
        </Group>
        {weekDays(selected).map((day) => (
          <Stack key={dayKey(day)} gap={6}>
            <Text size="xs" fw={700} tt="uppercase" c={dayKey(day) === dayKey(now) ? 'indigo' : 'dimmed'}>
              {day.toFormat('cccc, LLL d')}
            </Text>
            <DayList items={dayItems(day)} now={now} actions={actions} />
          </Stack>
        ))}
      </Stack>
    );
  } else {
    content = (
      <Stack gap="md">
        <Paper withBorder p="sm" radius="md">
          <Group justify="space-between" mb={6}>
            <ActionIcon variant="default" onClick={() => shift(-1)} aria-label={translate('Previous')}>
              <IconChevronLeft size={16} />
            </ActionIcon>
            <Text fw={600} size="sm">
              {selected.toFormat('LLLL yyyy')}
            </Text>
            <ActionIcon variant="default" onClick={() => shift(1)} aria-label={translate('Next')}>
              <IconChevronRight size={16} />
            </ActionIcon>
          </Group>
          <MiniMonth month={selected} selected={selected} byDay={byDay} now={now} onPick={(day) => setSelected(day)} />
        </Paper>
        <Text fw={600} size="sm">
          {selected.toFormat('cccc, LLLL d')}
        </Text>
        <DayList items={dayItems(selected)} now={now} actions={actions} />
      </Stack>
    );
  }

  return (
    <Stack gap="sm" maw={640} mx="auto" w="100%">
      {dialogs.dialogs}
      <Group justify="space-between" wrap="nowrap">
        <Title order={1} fz={24}>
          {translate('Schedule')}
        </Title>
        <Button size="sm" leftSection={<IconPlus size={16} />} onClick={() => setSheet(true)}>
          {translate('New')}
        </Button>
      </Group>
      <SegmentedControl
        fullWidth
        value={view}
        onChange={(value) => setView(value as View)}
        data={[
          { value: 'day', label: translate('Day') },
          { value: 'week', label: translate('Week') },
          { value: 'month', label: translate('Month') },
        ]}
      />
      <ScrollArea type="never">
        <Group gap={6} wrap="nowrap" role="tablist" aria-label={translate('Pick a day')}>
          {strip.map((day) => {
            const active = dayKey(day) === dayKey(selected);
            const count = dayItems(day).length;
            return (
              <UnstyledButton
                key={dayKey(day)}
                role="tab"
                aria-selected={active}
                aria-label={`${day.toFormat('cccc, LLLL d')}: ${count}`}
                onClick={() => setSelected(day)}
                style={{
                  flex: '1 0 44px',
                  textAlign: 'center',
                  padding: '6px 0',
                  borderRadius: 'var(--mantine-radius-md)',
                  background: active ? 'var(--mantine-primary-color-filled)' : 'var(--mantine-color-default)',
                  color: active ? 'var(--mantine-color-white)' : undefined,
                  border: '1px solid var(--mantine-color-default-border)',
                }}
              >
                <Text size="xs" c={active ? 'white' : 'dimmed'}>
                  {day.toFormat('ccc')}
                </Text>
                <Text fw={700} c={active ? 'white' : dayKey(day) === dayKey(now) ? 'indigo' : undefined}>
                  {day.day}
                </Text>
                <Text size="xs" c={active ? 'white' : 'dimmed'} style={{ visibility: count > 0 ? 'visible' : 'hidden' }}>
                  {count}
                </Text>
              </UnstyledButton>
            );
          })}
        </Group>
      </ScrollArea>
      {message && (
        <Alert color={message.color} withCloseButton onClose={() => setMessage(null)} role="status">
          {message.text}
        </Alert>
      )}
      {preLicensed && (
        <ConfirmOutcomes compact pending={unconfirmed.data ?? []} confirmed={confirmed} onConfirm={(a, o) => void confirm(a, o)} />
      )}
      {followsUpNoShows(therapist?.credential_type) && view === 'day' && <NoShowFollowUp items={items.data ?? []} />}
      {content}
      {sheet && (
        <NewAppointmentSheet
          date={selected.toISODate()!}
          clients={clients.data ?? []}
          profile={profile.data ?? null}
          dialogs={dialogs}
          onClose={() => setSheet(false)}
          onSaved={onSaved}
        />
      )}
      {editor && (
        <AppointmentEditor
          target={editor}
          clients={clients.data ?? []}
          profile={profile.data ?? null}
          dialogs={dialogs}
          onClose={() => setEditor(null)}
          onSaved={(saved, newClient) => {
            if (newClient) void queryClient.invalidateQueries({ queryKey: scheduleKeys.clients });
            onSaved(saved);
          }}
          onChanged={(updated) => onSaved([updated])}
        />
      )}
    </Stack>
  );
}
