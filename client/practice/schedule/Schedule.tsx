import {
  ActionIcon,
  Alert,
  Anchor,
  Badge,
  Box,
  Button,
  Grid,
  Group,
  Loader,
  Modal,
  Paper,
  SegmentedControl,
  Stack,
  Text,
  TextInput,
  Title,
  Tooltip,
} from '@mantine/core';
import { IconChevronLeft, IconChevronRight, IconPlus, IconSend, IconSettings } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Link, useLocation, useNavigate, useSearchParams } from 'react-router';
import { RequestError } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { isTrainee } from '../../core/auth/roles';
import { translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { useDialogs } from '../../core/lib/dialogs';
import { openExternal } from '../../core/lib/links';
import {
  announceAppointment,
  APPOINTMENT_CREATED,
  askAssistant,
  cancelAppointment,
  checkIn,
  createAppointment,
  decideRequest,
  fetchAppointments,
  fetchClients,
  fetchConflicts,
  fetchExternalEvents,
  fetchProfile,
  fetchUnconfirmed,
  markNoShow,
  scheduleKeys,
  sendReminder,
  updateAppointment,
} from './api';
import { AppointmentEditor, saveWithChecks, type EditorTarget } from './AppointmentEditor';
import {
  canRecordAttendance,
  dayKey,
  endOf,
  itemsByDay,
  mergeSchedule,
  overlappingIds,
  startOf,
  weekDays,
  weekHeading,
} from './calendar.logic';
import { parseScheduleCommand } from './command.logic';
import { MiniMonth, MonthGrid } from './MonthGrid';
import { useConnectionResult } from './OutsideCalendar';
import { typeOf, videoLink } from './present.logic';
import { TodayAgenda } from './TodayAgenda';
import type { Appointment, CalendarItem, ExternalEvent } from './types';
import { useChoice } from './useChoice';
import { ConfirmOutcomes, useOutcomeConfirmation } from './ConfirmOutcomes';
import { followsUpNoShows, NoShowFollowUp } from './NoShowFollowUp';
import { WeekGrid } from './WeekGrid';

type View = 'today' | 'week' | 'month';
const REFRESH_MS = 30_000;

/** Reloads every schedule view on the broadcast, on focus and when the page is shown again. */
export function useScheduleRefresh(refresh: () => void): void {
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === 'visible') refresh();
    };
    window.addEventListener(APPOINTMENT_CREATED, refresh);
    window.addEventListener('focus', refresh);
    document.addEventListener('visibilitychange', onVisible);
    const timer = window.setInterval(refresh, REFRESH_MS);
    return () => {
      window.removeEventListener(APPOINTMENT_CREATED, refresh);
      window.removeEventListener('focus', refresh);
      document.removeEventListener('visibilitychange', onVisible);
      window.clearInterval(timer);
    };
  }, [refresh]);
}

/**
 * "?appointment=<id>" (a session brief link lands here) opens that appointment on its day once the
 * list has loaded, then leaves the address; an id no longer on the schedule says so instead of
 * doing nothing. The page hands over its own state setters, which stay the same between renders.
 */
export function useAppointmentLink(
  items: CalendarItem[] | undefined,
  page: {
    select: (day: DateTime) => void;
    edit: (target: EditorTarget) => void;
    say: (message: { text: string; color: string }) => void;
  },
): void {
  const [search, setSearch] = useSearchParams();
  const wanted = search.get('appointment');
  const { select, edit, say } = page;
  useEffect(() => {
    if (!wanted || !items) return;
    const found = items.find((item) => !item.external && String(item.id) === wanted) as Appointment | undefined;
    if (found) {
      const start = startOf(found);
      if (start) select(start.startOf('day'));
      edit({ appointment: found });
    } else say({ text: translate('That appointment is no longer on the schedule.'), color: 'orange' });
    const next = new URLSearchParams(search);
    next.delete('appointment');
    setSearch(next, { replace: true });
  }, [wanted, items, select, edit, say, search, setSearch]);
}

export function useScheduleData() {
  const queryClient = useQueryClient();
  const items = useQuery({
    queryKey: scheduleKeys.items,
    queryFn: async ({ signal }) => {
      const [appointments, events] = await Promise.all([fetchAppointments(signal), fetchExternalEvents(new Date(), signal)]);
      return mergeSchedule<CalendarItem>(appointments, events);
    },
    refetchOnWindowFocus: false,
  });
  const clients = useQuery({ queryKey: scheduleKeys.clients, queryFn: fetchClients, staleTime: 60_000 });
  const profile = useQuery({ queryKey: scheduleKeys.profile, queryFn: fetchProfile, staleTime: 60_000 });
  const conflicts = useQuery({ queryKey: scheduleKeys.conflicts, queryFn: fetchConflicts });
  const refresh = useCallback(() => {
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.conflicts });
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.unconfirmed });
  }, [queryClient]);
  useScheduleRefresh(refresh);
  const setItems = (update: (items: CalendarItem[]) => CalendarItem[]) =>
    queryClient.setQueryData<CalendarItem[]>(scheduleKeys.items, (current) => update(current ?? []));
  return { items, clients, profile, conflicts, refresh, setItems, queryClient };
}

/**
 * Confirming or declining a time a client asked for in the portal. What the request becomes is
 * the service's to decide, so the list simply reloads; a refusal is said in the service's words.
 */
export function useRequestDecision(refresh: () => void, say: (text: string, color?: string) => void) {
  return async (appointment: Appointment, confirm: boolean) => {
    try {
      await decideRequest(appointment.id, confirm);
      refresh();
    } catch (error) {
      say(error instanceof Error && error.message ? error.message : translate('Could not update'), 'red');
    }
  };
}

function useNow(): DateTime {
  const [now, setNow] = useState<DateTime>(() => DateTime.local());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(DateTime.local()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

export default function Schedule() {
  const { therapist } = useAuth();
  const navigate = useNavigate();
  const location = useLocation();
  const [search, setSearch] = useSearchParams();
  const now = useNow();
  const dialogs = useDialogs();
  const { choose, element: choiceDialog } = useChoice();
  const { items, clients, profile, conflicts, refresh, setItems, queryClient } = useScheduleData();
  const preLicensed = therapist?.credential_type === 'trainee' || therapist?.credential_type === 'associate';
  const unconfirmed = useQuery({ queryKey: scheduleKeys.unconfirmed, queryFn: fetchUnconfirmed, enabled: preLicensed });
  const [view, setView] = useState<View>('today');
  const [selected, setSelected] = useState<DateTime>(() => DateTime.local().startOf('day'));
  const [editor, setEditor] = useState<EditorTarget | null>(null);
  const [external, setExternal] = useState<ExternalEvent | null>(null);
  const [message, setMessage] = useState<{ text: string; color: string } | null>(null);
  const [command, setCommand] = useState('');
  const [reviewing, setReviewing] = useState(false);
  // Where a dragged appointment is drawn until the service answers: a new start or a new length.
  const [moving, setMoving] = useState<Record<number, Partial<Pick<Appointment, 'scheduled_start' | 'duration_minutes'>>>>({});
  const compact = location.pathname.startsWith('/m/');

  useEffect(() => {
    if (search.get('new') === '1') {
      setEditor({});
      const next = new URLSearchParams(search);
      next.delete('new');
      setSearch(next, { replace: true });
    }
  }, [search, setSearch]);

  useAppointmentLink(items.data, { select: setSelected, edit: setEditor, say: setMessage });

  const shown = useMemo(
    () => (items.data ?? []).map((item) => (!item.external && moving[item.id] ? ({ ...item, ...moving[item.id] } as CalendarItem) : item)),
    [items.data, moving],
  );
  const byDay = useMemo(() => itemsByDay(shown), [shown]);
  const overlapping = useMemo(() => overlappingIds(shown), [shown]);
  const todayItems = byDay.get(dayKey(now)) ?? [];
  const week = weekDays(selected);
  const groups = conflicts.data ?? [];
  // The clinician's own name is service text too: in the greeting it must not reorder the line.
  const firstName =
    isolate((typeof therapist?.first_name === 'string' && therapist.first_name) || therapist?.full_name?.split(' ')[0]) ||
    translate('there');
  const say = (text: string, color = 'teal') => setMessage({ text, color });
  useConnectionResult(setMessage);
  const failure = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : translate(fallback));

  const { confirmed, confirm: confirmOutcome } = useOutcomeConfirmation({
    onRescheduled: (appointment) => setEditor({ patientId: appointment.patient_id, date: DateTime.local().toISODate()! }),
    say,
  });

  const onSaved = (saved: Appointment[], newClient: boolean) => {
    setItems((current) => {
      const ids = new Set(saved.map((item) => item.id));
      return [...current.filter((item) => item.external || !ids.has(item.id)), ...saved];
    });
    setEditor(null);
    if (newClient) void queryClient.invalidateQueries({ queryKey: scheduleKeys.clients });
    announceAppointment(saved[0]);
  };

  /**
   * Saves a drag in the week grid (a new start or a new length) through the same checks as the
   * editor. The block is drawn where it was dropped until the service answers; a refusal puts it
   * back and says why.
   */
  const reshape = async (
    item: CalendarItem,
    change: Partial<Pick<Appointment, 'scheduled_start' | 'duration_minutes'>>,
    done: (saved: Appointment) => string,
  ) => {
    if (item.external) return;
    const appointment = item as Appointment;
    setMoving((current) => ({ ...current, [appointment.id]: change }));
    const result = await saveWithChecks((extra) => updateAppointment(appointment.id, { scope: 'single', ...change, ...extra }), dialogs);
    setMoving((current) => {
      const next = { ...current };
      delete next[appointment.id];
      return next;
    });
    if (typeof result === 'string') {
      say(translate('{reason} The appointment is back where it was.', { reason: result }), 'red');
      return;
    }
    onSaved(result, false);
    say(done({ ...appointment, ...change, ...result[0] }));
  };

  const move = (item: CalendarItem, start: DateTime) =>
    reshape(item, { scheduled_start: start.toUTC().toISO({ suppressMilliseconds: true })! }, () =>
      translate('Moved to {time}.', { time: start.toFormat('ccc, LLL d, h:mm a') }),
    );

  const resize = (item: CalendarItem, minutes: number) =>
    reshape(item, { duration_minutes: minutes }, (saved) =>
      translate('Now ends at {time}.', { time: endOf(saved)?.toFormat('h:mm a') ?? '' }),
    );

  const cancel = async (appointment: Appointment) => {
    setEditor(null);
    let following = false;
    if (appointment.recurrence_rule || appointment.recurrence_parent_id) {
      const choice = await choose({
        title: translate('Cancel recurring session'),
        choices: [
          { value: 'single', label: translate('Delete this session only'), color: 'red' },
          { value: 'following', label: translate('Delete this and all following sessions'), color: 'red' },
        ],
        cancelLabel: translate('Keep this session'),
      });
      if (!choice) return;
      following = choice === 'following';
    } else if (!(await dialogs.confirm({ title: translate('Cancel appt'), message: translate('Cancel this appointment?'), danger: true })))
      return;
    setEditor(null);
    setItems((current) => current.filter((item) => item.external || item.id !== appointment.id));
    try {
      const ids = await cancelAppointment(appointment.id, following);
      setItems((current) => current.filter((item) => item.external || !ids.includes(item.id)));
      say(translate('Appointment cancelled.'));
    } catch (error) {
      refresh();
      say(
        error instanceof RequestError && error.message ? error.message : translate('Could not cancel — the appointment was restored.'),
        'red',
      );
    }
  };

  const onCheckIn = async (appointment: Appointment) => {
    try {
      const answer = await checkIn(appointment.id);
      setItems((current) =>
        current.map((item) => (!item.external && item.id === appointment.id ? { ...item, status: 'in_progress', ...answer } : item)),
      );
      setEditor(null);
      if (appointment.patient_id) navigate(`/patients/${appointment.patient_id}?checkedInAppt=${appointment.id}`);
      else if (answer.message) say(answer.message);
    } catch (error) {
      say(failure(error, 'Could not update'), 'red');
    }
  };

  const onNoShow = async (appointment: Appointment) => {
    try {
      const answer = await markNoShow(appointment.id);
      setItems((current) =>
        current.map((item) =>
          !item.external && item.id === appointment.id ? { ...item, status: 'no_show', attendance_status: 'no_show' } : item,
        ),
      );
      setEditor(null);
      say(answer?.message ?? translate('Marked as a no-show.'));
    } catch (error) {
      say(failure(error, 'Could not update'), 'red');
    }
  };

  const onReminder = async (appointment: Appointment) => {
    try {
      await sendReminder(appointment.id);
      say(translate('Reminder text sent.'));
    } catch (error) {
      say(failure(error, 'Could not send reminder.'), 'red');
    }
  };

  const onJoin = (appointment: Appointment) => {
    const link = videoLink(appointment, profile.data?.telehealth_url);
    if (!link) return setEditor({ appointment });
    if (!link.safe) {
      say(translate('This video link is not a secure (https) address, so Nuvo will not open it: {url}', { url: link.url }), 'orange');
      return;
    }
    void openExternal(link.url);
    if (appointment.patient_id) navigate(`/patients/${appointment.patient_id}?session_active=${appointment.id}`);
  };

  const onDecide = useRequestDecision(refresh, say);

  const runCommand = async () => {
    const names = (clients.data ?? []).map((client) => client.name);
    const parsed = parseScheduleCommand(command, DateTime.local(), names);
    if (parsed.kind === 'open-assistant') return askAssistant('', false);
    if (parsed.kind === 'assistant') {
      askAssistant(parsed.text, true);
      setCommand('');
      return;
    }
    try {
      const [created] = await createAppointment(
        {
          calendarBlock: true,
          calendarTitle: parsed.title,
          appointmentType: 'calendar_block',
          scheduledStart: parsed.start.toUTC().toISO(),
          durationMinutes: parsed.durationMinutes,
          notes: `Created from schedule command: ${command.trim()}`,
        },
        translate('Could not add that to the calendar.'),
      );
      if (created) onSaved([created], false);
      setCommand('');
      say(translate('Added {name} at {time}.', { name: parsed.title, time: parsed.start.toFormat('ccc, LLL d, h:mm a') }));
    } catch (error) {
      say(failure(error, 'Could not add that to the calendar.'), 'red');
    }
  };

  const shift = (direction: number) =>
    setSelected((current) => (view === 'month' ? current.plus({ months: direction }) : current.plus({ days: 7 * direction })));
  const heading =
    view === 'month' ? selected.toFormat('LLLL yyyy') : view === 'week' ? weekHeading(selected) : now.toFormat('cccc, LLLL d');
  const upcoming = shown
    .filter((item) => startOf(item) && startOf(item)! >= now)
    .sort((a, b) => startOf(a)!.toMillis() - startOf(b)!.toMillis())
    .slice(0, 5);

  const pending = unconfirmed.data ?? [];
  const confirmSection = preLicensed ? (
    <ConfirmOutcomes pending={pending} confirmed={confirmed} onConfirm={(a, o) => void confirmOutcome(a, o)} />
  ) : null;

  const openItem = (item: CalendarItem) =>
    item.external ? setExternal(item as ExternalEvent) : setEditor({ appointment: item as Appointment });
  const editing = editor?.appointment;
  const editingVideo = editing ? videoLink(editing, profile.data?.telehealth_url) : null;

  return (
    <Stack gap="md" p={compact ? 'sm' : 'md'}>
      {dialogs.dialogs}
      {choiceDialog}
      <Group justify="space-between" wrap="wrap" gap="sm">
        <Group gap="sm">
          <Title order={2}>{translate('Schedule')}</Title>
          <Badge variant="light" size="lg">
            {todayItems.length} {translate('today')}
          </Badge>
          {groups.length > 0 && (
            <Tooltip label={translate('Two or more appointments overlap. Click to review and clean up.')}>
              <Badge
                color="orange"
                size="lg"
                style={{ cursor: 'pointer' }}
                onClick={() => setReviewing(true)}
                component="button"
                data-testid="overlap-badge"
              >
                {groups.reduce((sum, group) => sum + group.length, 0)} {translate('overlapping')}
              </Badge>
            </Tooltip>
          )}
        </Group>
        <Group gap="xs">
          <SegmentedControl
            value={view}
            onChange={(value) => setView(value as View)}
            data={[
              { value: 'today', label: translate('Today') },
              { value: 'week', label: translate('Week') },
              { value: 'month', label: translate('Month') },
            ]}
          />
          {/* The waitlist is not a trainee's to work: its route sends them home. */}
          {!isTrainee(therapist) && (
            <Button component={Link} to="/waitlist" variant="default">
              {translate('Waitlist')}
            </Button>
          )}
          <Button component={Link} to="/telehealth/group/start" variant="default">
            {translate('Group room')}
          </Button>
          <ActionIcon component={Link} to="/schedule/settings" variant="default" size="lg" aria-label={translate('Scheduling settings')}>
            <IconSettings size={18} />
          </ActionIcon>
          <Button
            leftSection={<IconPlus size={16} />}
            onClick={() => setEditor({ date: view === 'today' ? undefined : selected.toISODate()! })}
          >
            {translate('New appointment')}
          </Button>
        </Group>
      </Group>

      <form
        onSubmit={(event) => {
          event.preventDefault();
          void runCommand();
        }}
      >
        <TextInput
          value={command}
          onChange={(event) => setCommand(event.currentTarget.value)}
          placeholder={translate('Ask Nuvo, in plain words — e.g. "Book Client 002 Tuesday at 2"')}
          aria-label={translate('Ask Nuvo, in plain words — e.g. "Book Client 002 Tuesday at 2"')}
          rightSection={
            <ActionIcon type="submit" variant="subtle" aria-label={translate('Send')}>
              <IconSend size={16} />
            </ActionIcon>
          }
        />
      </form>

      {message && (
        <Alert color={message.color} withCloseButton onClose={() => setMessage(null)} role="status">
          {message.text}
        </Alert>
      )}

      {items.isPending ? (
        <Group justify="center" p="xl">
          <Loader size="sm" />
          <Text c="dimmed">{translate('Loading schedule...')}</Text>
        </Group>
      ) : items.isError && !items.data ? (
        <Alert color="red">
          {failure(items.error, 'Could not load the schedule.')}{' '}
          <Anchor component="button" onClick={refresh}>
            {translate('Retry')}
          </Anchor>
        </Alert>
      ) : (
        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: compact ? 12 : 9 }}>
            {view !== 'today' && (
              <Group justify="space-between" mb="sm">
                <Group gap={4}>
                  <ActionIcon variant="default" onClick={() => shift(-1)} aria-label={translate('Previous')}>
                    <IconChevronLeft size={16} />
                  </ActionIcon>
                  <Button variant="default" size="xs" onClick={() => setSelected(DateTime.local().startOf('day'))}>
                    {translate('Today')}
                  </Button>
                  <ActionIcon variant="default" onClick={() => shift(1)} aria-label={translate('Next')}>
                    <IconChevronRight size={16} />
                  </ActionIcon>
                </Group>
                <Title order={4} data-testid="schedule-heading">
                  {heading}
                </Title>
                <Text size="xs" c="dimmed">
                  {translate(
                    'Drag to move, or the lower edge to resize · Alt+arrows with a focused appointment, Alt+Shift+up or down to resize',
                  )}
                </Text>
              </Group>
            )}
            {view === 'today' && followsUpNoShows(therapist?.credential_type) && <NoShowFollowUp items={items.data ?? []} mb="md" />}
            {view === 'today' && (
              <TodayAgenda
                firstName={firstName}
                today={todayItems}
                weekCounts={weekDays(now).map((day) => ({ day, count: (byDay.get(dayKey(day)) ?? []).length }))}
                now={now}
                toConfirm={(unconfirmed.data ?? []).filter((item) => !(item.id in confirmed)).length}
                confirmSection={confirmSection}
                onOpen={openItem}
                onJoin={onJoin}
                onCheckIn={(a) => void onCheckIn(a)}
                onNoShow={(a) => void onNoShow(a)}
                onDecide={(a, yes) => void onDecide(a, yes)}
              />
            )}
            {view === 'week' && (
              <WeekGrid
                days={week}
                byDay={byDay}
                workingHours={profile.data?.working_hours ?? null}
                overlapping={overlapping}
                now={now}
                onOpen={openItem}
                onCreate={(date, time) => setEditor({ date, time })}
                onMove={(item, start) => void move(item, start)}
                onResize={(item, minutes) => void resize(item, minutes)}
              />
            )}
            {view === 'month' && (
              <MonthGrid
                month={selected}
                byDay={byDay}
                now={now}
                onPickDay={(day) => {
                  setSelected(day);
                  setView('week');
                }}
              />
            )}
          </Grid.Col>
          {!compact && (
            <Grid.Col span={{ base: 12, md: 3 }}>
              <Stack gap="md">
                <Paper withBorder p="sm" radius="md">
                  <Text fw={600} size="sm" mb={6}>
                    {selected.toFormat('LLLL yyyy')}
                  </Text>
                  <MiniMonth
                    month={selected}
                    selected={selected}
                    byDay={byDay}
                    now={now}
                    onPick={(day) => {
                      setSelected(day);
                      // The agenda only ever shows today: a picked day is seen in its week.
                      if (view === 'today') setView('week');
                    }}
                  />
                </Paper>
                <Paper withBorder p="sm" radius="md">
                  <Text fw={600} size="sm" mb={6}>
                    {translate('Upcoming')}
                  </Text>
                  {upcoming.length === 0 ? (
                    <Text size="sm" c="dimmed">
                      {translate('No upcoming sessions')}
                    </Text>
                  ) : (
                    <Stack gap={6}>
                      {upcoming.map((item) => (
                        <Box
                          key={`${item.external ? 'e' : 'a'}${String(item.id ?? item.google_event_id)}`}
                          style={{ borderLeft: `3px solid ${typeOf(item).accent}`, paddingLeft: 8 }}
                        >
                          <Anchor component="button" size="sm" fw={600} onClick={() => openItem(item)}>
                            {item.display_name || translate('Google Calendar event')}
                          </Anchor>
                          <Text size="xs" c="dimmed">
                            {startOf(item)!.toFormat('ccc, LLL d · h:mm a')}
                          </Text>
                        </Box>
                      ))}
                    </Stack>
                  )}
                </Paper>
              </Stack>
            </Grid.Col>
          )}
        </Grid>
      )}

      {editor && (
        <AppointmentEditor
          target={editor}
          clients={clients.data ?? []}
          profile={profile.data ?? null}
          dialogs={dialogs}
          onClose={() => setEditor(null)}
          onSaved={onSaved}
          onChanged={(updated) => onSaved([updated], false)}
        />
      )}
      {editing && (
        <Box pos="fixed" bottom={16} left="50%" style={{ transform: 'translateX(-50%)', zIndex: 400 }}>
          <Paper shadow="lg" p="xs" radius="md" withBorder>
            <Group gap="xs" data-testid="appointment-actions">
              {canRecordAttendance(editing) && (
                <>
                  <Button size="xs" color="green" onClick={() => void onCheckIn(editing)}>
                    {translate('✓ Check In')}
                  </Button>
                  <Button size="xs" color="red" variant="light" onClick={() => void onNoShow(editing)}>
                    {translate('No-Show')}
                  </Button>
                  {editing.patient_id !== null && (
                    <Button size="xs" variant="default" onClick={() => void onReminder(editing)}>
                      {translate('Send reminder text now')}
                    </Button>
                  )}
                </>
              )}
              {editing.patient_id !== null && editingVideo && (
                <Button size="xs" variant="light" onClick={() => onJoin(editing)}>
                  {translate('Start Session')}
                </Button>
              )}
              {editingVideo && !editingVideo.safe && (
                <Text size="xs" c="orange">
                  {translate('This link is not https and will not be opened.')}
                </Text>
              )}
              <Button size="xs" color="red" variant="subtle" onClick={() => void cancel(editing)}>
                {translate('Cancel appt')}
              </Button>
            </Group>
          </Paper>
        </Box>
      )}

      <Modal
        opened={external !== null}
        onClose={() => setExternal(null)}
        title={external?.display_name || translate('Google Calendar event')}
        centered
      >
        {external && (
          <Stack gap="xs">
            <Text size="sm">{startOf(external)?.toFormat('cccc, LLLL d · h:mm a')}</Text>
            <Text size="sm" c="dimmed">
              {external.source_label || translate('Google Calendar')}
            </Text>
            {external.location && <Text size="sm">{external.location}</Text>}
            <Text size="sm">{translate('Read-only from Google. Edit or move this event in the source calendar.')}</Text>
            {external.html_link && (
              <Button variant="light" onClick={() => void openExternal(external.html_link!)}>
                {translate('Open in Google')}
              </Button>
            )}
          </Stack>
        )}
      </Modal>

      <Modal opened={reviewing} onClose={() => setReviewing(false)} title={translate('Review overlapping appointments')} size="lg" centered>
        <Stack gap="sm">
          {groups.length === 0 ? (
            <Text>
              {translate('All clear.')} {translate('No overlapping appointments left.')}
            </Text>
          ) : (
            groups.map((group, index) => (
              <Paper key={group.map((member) => member.id).join('-')} withBorder p="sm">
                <Text size="sm" fw={600} mb={4}>
                  {translate('Group')} {index + 1} · {group.length} {translate('overlapping')}
                </Text>
                {group.map((member) => (
                  <Group key={member.id} justify="space-between">
                    <Text size="sm">
                      {DateTime.fromISO(member.scheduled_start).toLocal().toFormat('ccc, LLL d, h:mm a')} · {member.display_name}
                    </Text>
                    <Button
                      size="compact-xs"
                      color="red"
                      variant="subtle"
                      onClick={async () => {
                        if (
                          !(await dialogs.confirm({
                            title: translate('Delete'),
                            message: translate("Delete this appointment? This can't be undone."),
                            danger: true,
                          }))
                        )
                          return;
                        try {
                          await cancelAppointment(member.id, false);
                        } catch (error) {
                          say(failure(error, 'Could not update'), 'red');
                        }
                        refresh();
                      }}
                    >
                      {translate('Delete')}
                    </Button>
                  </Group>
                ))}
              </Paper>
            ))
          )}
          <Text size="xs" c="dimmed">
            {translate('Going forward, the schedule will block overlaps automatically.')}
          </Text>
        </Stack>
      </Modal>
    </Stack>
  );
}
