import {
  Alert,
  Anchor,
  Badge,
  Button,
  Card,
  Checkbox,
  Group,
  Loader,
  NumberInput,
  Stack,
  Tabs,
  Text,
  Textarea,
  Title,
} from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useState } from 'react';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { plainDirection } from '../../core/lib/bidi';
import { useDialogs } from '../../core/lib/dialogs';
import type { ChartPanelProps } from '../../clinical/chart';
import { addToWaitlist, announceAppointment, fetchClients, fetchProfile, fetchWaitlist, removeFromWaitlist, scheduleKeys } from './api';
import { AppointmentEditor, type EditorTarget } from './AppointmentEditor';
import { isHourMinute, startOf } from './calendar.logic';
import { firstPreferredSlot, windowText } from './present.logic';
import type { Appointment, ClientOption, ScheduleProfile, WaitlistEntry } from './types';
import { TimeField } from '../../core/ui/CalendarFields';

const STATUSES = ['open', 'calling', 'filled', 'cancelled'];
const dayName = (weekday: number) => DateTime.fromISO('2026-01-04').plus({ days: weekday }).toFormat('ccc');
const words = () => ({ any: translate('Any time'), after: translate('after'), before: translate('before') });

function EntryCard({
  entry,
  onRemove,
  onBook,
}: {
  entry: WaitlistEntry;
  onRemove: (entry: WaitlistEntry) => void;
  onBook?: (entry: WaitlistEntry) => void;
}) {
  return (
    <Card withBorder radius="md" p="sm" data-testid="waitlist-entry">
      <Group justify="space-between" wrap="nowrap">
        <div>
          <Group gap="xs">
            {entry.patient_id ? (
              <Anchor component={Link} to={`/patients/${entry.patient_id}`} fw={600}>
                {entry.display_name ?? translate('Client')}
              </Anchor>
            ) : (
              <Text fw={600}>{translate('Unidentified caller')}</Text>
            )}
            <Badge variant="light">{translate(entry.status)}</Badge>
          </Group>
          <Text size="sm" c="dimmed">
            {translate('{minutes} min', { minutes: entry.requested_duration_minutes })} ·{' '}
            {windowText(entry.preferred_window_json, dayName, words())}
            {(entry.from_phone || entry.patient_phone) && ` · ${entry.from_phone || entry.patient_phone}`}
          </Text>
          {entry.notes && <Text size="sm">{entry.notes}</Text>}
          <Text size="xs" c="dimmed">
            {translate('Added {date}', { date: DateTime.fromISO(entry.created_at).toLocal().toFormat('LLL d, yyyy') })}
          </Text>
        </div>
        <Group gap={4} wrap="nowrap">
          {onBook && (entry.status === 'open' || entry.status === 'calling') && (
            <Button size="xs" variant="light" onClick={() => onBook(entry)}>
              {translate('Book')}
            </Button>
          )}
          <Button size="xs" variant="subtle" color="red" onClick={() => onRemove(entry)}>
            {translate('Remove')}
          </Button>
        </Group>
      </Group>
    </Card>
  );
}

function useRemove() {
  const dialogs = useDialogs();
  const queryClient = useQueryClient();
  const [error, setError] = useState<string | null>(null);
  const remove = async (entry: WaitlistEntry) => {
    if (!(await dialogs.confirm({ title: translate('Remove'), message: translate('Remove this waitlist entry?'), danger: true }))) return;
    try {
      await removeFromWaitlist(entry.id);
      setError(null);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not remove.'));
    }
    void queryClient.invalidateQueries({ queryKey: ['schedule', 'waitlist'] });
  };
  return { remove, error, dialogs: dialogs.dialogs };
}

/** The editor opened from an entry: its client (or the caller's number), length and preferred time. */
export function bookingFor(entry: WaitlistEntry, profile: ScheduleProfile | null, today: DateTime): EditorTarget {
  const usual = isHourMinute(profile?.working_hours?.start) ? profile!.working_hours!.start : '09:00';
  const slot = firstPreferredSlot(entry.preferred_window_json, today, usual);
  return {
    ...slot,
    duration: entry.requested_duration_minutes,
    waitlistEntryId: entry.id,
    ...(entry.patient_id ? { patientId: entry.patient_id } : { newClientPhone: entry.from_phone ?? '' }),
  };
}

/**
 * Booking from an entry, wherever the entry is shown: the editor starts from what the entry asks
 * for and carries its id, so the service fills the entry only once the appointment is saved.
 * `known` is a client the page already holds (the chart's own), offered even when the active
 * client list leaves them out.
 */
function useWaitlistBooking(known?: ClientOption) {
  const queryClient = useQueryClient();
  const clients = useQuery({ queryKey: scheduleKeys.clients, queryFn: fetchClients, staleTime: 60_000 });
  const profile = useQuery({ queryKey: scheduleKeys.profile, queryFn: fetchProfile, staleTime: 60_000 });
  const editorDialogs = useDialogs();
  const [booking, setBooking] = useState<EditorTarget | null>(null);
  const [booked, setBooked] = useState<string | null>(null);
  const list = clients.data ?? [];
  const offered = known && !list.some((client) => client.id === known.id) ? [known, ...list] : list;

  const onBooked = (saved: Appointment[], newClient: boolean) => {
    setBooking(null);
    const start = saved[0] ? startOf(saved[0]) : null;
    setBooked(
      start
        ? translate('Booked for {time}. The entry moved to filled.', { time: start.toFormat('ccc, LLL d, h:mm a') })
        : translate('Booked. The entry moved to filled.'),
    );
    void queryClient.invalidateQueries({ queryKey: ['schedule', 'waitlist'] });
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    if (newClient) void queryClient.invalidateQueries({ queryKey: scheduleKeys.clients });
    announceAppointment(saved[0]);
  };

  const editor = (
    <>
      {editorDialogs.dialogs}
      {booking && (
        <AppointmentEditor
          target={booking}
          clients={offered}
          profile={profile.data ?? null}
          dialogs={editorDialogs}
          onClose={() => setBooking(null)}
          onSaved={onBooked}
          onChanged={() => {}}
        />
      )}
    </>
  );
  return {
    editor,
    booked,
    clearBooked: () => setBooked(null),
    book: (entry: WaitlistEntry) => {
      setBooked(null);
      setBooking(bookingFor(entry, profile.data ?? null, DateTime.local()));
    },
  };
}

export default function Waitlist() {
  const [status, setStatus] = useState('open');
  const list = useQuery({ queryKey: scheduleKeys.waitlist(status), queryFn: () => fetchWaitlist(status) });
  const { editor, booked, clearBooked, book } = useWaitlistBooking();
  const { remove, error, dialogs } = useRemove();

  return (
    <Stack p="md" gap="md">
      {dialogs}
      {editor}
      <Group justify="space-between">
        <Title order={2}>{translate('Waitlist')}</Title>
        <Button component={Link} to="/schedule" variant="default">
          {translate('Schedule')}
        </Button>
      </Group>
      <Text c="dimmed" size="sm">
        {translate('Add someone from their chart; callers the front desk takes are added here too.')}
      </Text>
      <Tabs value={status} onChange={(value) => value && setStatus(value)}>
        <Tabs.List>
          {STATUSES.map((s) => (
            <Tabs.Tab key={s} value={s}>
              {translate(s)}
            </Tabs.Tab>
          ))}
        </Tabs.List>
      </Tabs>
      {error && <Alert color="red">{error}</Alert>}
      {booked && (
        <Alert color="teal" role="status" withCloseButton onClose={clearBooked}>
          {booked}
        </Alert>
      )}
      {list.isPending ? (
        <Loader size="sm" />
      ) : list.isError ? (
        <Alert color="red">{list.error instanceof Error ? list.error.message : translate('Could not load waitlist.')}</Alert>
      ) : list.data.length === 0 ? (
        <Text c="dimmed">{translate('No one is waiting here.')}</Text>
      ) : (
        <Stack gap="xs">
          {list.data.map((entry) => (
            <EntryCard key={entry.id} entry={entry} onRemove={(e) => void remove(e)} onBook={book} />
          ))}
        </Stack>
      )}
    </Stack>
  );
}

/** The chart's name for its client, as the schedule's client list would show it. */
function chartName(patient: ChartPanelProps['patient']): string {
  return (
    plainDirection(
      (typeof patient.display_name === 'string' && patient.display_name) ||
        [patient.first_name, patient.last_name].filter(Boolean).join(' ') ||
        patient.client_id ||
        '',
    ) || translate('Client')
  );
}

/** The chart's waitlist panel: this client's open entries and a form to add one. */
export function WaitlistPanel({ patient }: ChartPanelProps) {
  const queryClient = useQueryClient();
  const list = useQuery({ queryKey: scheduleKeys.waitlist('open'), queryFn: () => fetchWaitlist('open') });
  const { remove, error: removeError, dialogs } = useRemove();
  const { editor, booked, clearBooked, book } = useWaitlistBooking({ id: patient.id, name: chartName(patient), concerns: '' });
  const [minutes, setMinutes] = useState<number>(50);
  const [days, setDays] = useState<string[]>([]);
  const [after, setAfter] = useState('');
  const [before, setBefore] = useState('');
  const [notes, setNotes] = useState('');
  const [message, setMessage] = useState<{ text: string; color: string } | null>(null);
  const mine = (list.data ?? []).filter((entry) => entry.patient_id === patient.id);

  const add = async () => {
    const window: Record<string, unknown> = {};
    if (days.length > 0) window.days = days.map(Number).sort();
    if (after) window.after = after;
    if (before) window.before = before;
    try {
      await addToWaitlist({
        patientId: patient.id,
        requestedDurationMinutes: minutes,
        preferredWindow: Object.keys(window).length > 0 ? window : null,
        ...(notes.trim() ? { notes: notes.trim() } : {}),
      });
      clearBooked();
      setMessage({ text: translate('Added to the waitlist.'), color: 'teal' });
      setNotes('');
      void queryClient.invalidateQueries({ queryKey: ['schedule', 'waitlist'] });
    } catch (failure) {
      setMessage({ text: failure instanceof Error ? failure.message : translate('Could not add to waitlist.'), color: 'red' });
    }
  };

  return (
    <Card withBorder radius="md" p="md" data-testid="waitlist-panel">
      {dialogs}
      {editor}
      <Text fw={600} mb="xs">
        {translate('Waitlist')}
      </Text>
      <Stack gap="xs">
        {mine.map((entry) => (
          <EntryCard
            key={entry.id}
            entry={entry}
            onRemove={(e) => void remove(e)}
            onBook={(e) => {
              setMessage(null);
              book(e);
            }}
          />
        ))}
        {booked && (
          <Alert color="teal" role="status" withCloseButton onClose={clearBooked}>
            {booked}
          </Alert>
        )}
        <Group align="flex-end" gap="sm">
          <NumberInput
            label={translate('Minutes')}
            min={15}
            max={180}
            step={5}
            value={minutes}
            onChange={(v) => setMinutes(Number(v) || 50)}
            w={110}
          />
          <TimeField label={translate('After')} value={after} onChange={setAfter} />
          <TimeField label={translate('Before')} value={before} onChange={setBefore} />
        </Group>
        <Checkbox.Group label={translate('Preferred days')} value={days} onChange={setDays}>
          <Group gap="xs" mt={4}>
            {[1, 2, 3, 4, 5, 6, 0].map((d) => (
              <Checkbox key={d} value={String(d)} label={dayName(d)} />
            ))}
          </Group>
        </Checkbox.Group>
        <Textarea label={translate('Notes')} value={notes} onChange={(e) => setNotes(e.currentTarget.value)} autosize minRows={1} />
        {(message || removeError) && <Alert color={removeError ? 'red' : message!.color}>{removeError ?? message!.text}</Alert>}
        <Group>
          <Button size="xs" onClick={() => void add()}>
            {translate('Add to waitlist')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
