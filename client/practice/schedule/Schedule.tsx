import {
  ActionIcon,
  Alert,
  Anchor,
  Badge,
  Button,
  Grid,
  Group,
  Loader,
  SegmentedControl,
  Stack,
  Text,
  TextInput,
  Title,
  Tooltip,
} from '@mantine/core';
import { IconChevronLeft, IconChevronRight, IconPlus, IconSend, IconSettings } from '@tabler/icons-react';
import { DateTime } from 'luxon';
import { useEffect, useMemo, useState } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { isTrainee } from '../../core/auth/roles';
import { translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { useDialogs } from '../../core/lib/dialogs';
import { announceAppointment, scheduleKeys } from './api';
import { AppointmentEditor } from './AppointmentEditor';
import { dayKey, itemsByDay, overlappingIds, startOf, weekDays, weekHeading } from './calendar.logic';
import { MonthGrid } from './MonthGrid';
import { useConnectionResult } from './OutsideCalendar';
import { videoLink } from './present.logic';
import { TodayAgenda } from './TodayAgenda';
import type { Appointment, CalendarItem, ExternalEvent } from './types';
import { useChoice } from './useChoice';
import { ConfirmOutcomes } from './ConfirmOutcomes';
import { followsUpNoShows, NoShowFollowUp } from './NoShowFollowUp';
import { WeekGrid } from './WeekGrid';
import { AppointmentActions, ExternalEventModal, OverlapReview } from './ScheduleDialogs';
import { ScheduleSide } from './ScheduleSide';
import { useNow, useSchedule } from './useSchedule';
import { useScheduleActions } from './useScheduleActions';

type View = 'today' | 'week' | 'month';

export default function Schedule() {
  const location = useLocation();
  const [search, setSearch] = useSearchParams();
  const now = useNow();
  const dialogs = useDialogs();
  const { choose, element: choiceDialog } = useChoice();
  const schedule = useSchedule<View>('today');
  const { therapist, items, clients, profile, conflicts, refresh, queryClient, preLicensed, unconfirmed, view, setView } = schedule;
  const { selected, setSelected, shift, editor, setEditor, message, setMessage, say, confirmed, onReminder, onDecide } = schedule;
  const { confirm: confirmOutcome, mergeSaved } = schedule;
  const [external, setExternal] = useState<ExternalEvent | null>(null);
  const [reviewing, setReviewing] = useState(false);
  const compact = location.pathname.startsWith('/m/');

  useEffect(() => {
    if (search.get('new') === '1') {
      setEditor({});
      const next = new URLSearchParams(search);
      next.delete('new');
      setSearch(next, { replace: true });
    }
  }, [search, setSearch, setEditor]);

  // The clinician's own name is service text too: in the greeting it must not reorder the line.
  const firstName =
    isolate((typeof therapist?.first_name === 'string' && therapist.first_name) || therapist?.full_name?.split(' ')[0]) ||
    translate('there');
  useConnectionResult(setMessage);
  const failure = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : translate(fallback));

  const onSaved = (saved: Appointment[], newClient: boolean) => {
    mergeSaved(saved);
    setEditor(null);
    if (newClient) void queryClient.invalidateQueries({ queryKey: scheduleKeys.clients });
    announceAppointment(saved[0]);
  };
  const { command, setCommand, moving, move, resize, cancel, onCheckIn, onNoShow, onJoin, runCommand } = useScheduleActions(schedule, {
    dialogs,
    choose,
    onSaved,
    failure,
  });

  const shown = useMemo(
    () => (items.data ?? []).map((item) => (!item.external && moving[item.id] ? ({ ...item, ...moving[item.id] } as CalendarItem) : item)),
    [items.data, moving],
  );
  const byDay = useMemo(() => itemsByDay(shown), [shown]);
  const overlapping = useMemo(() => overlappingIds(shown), [shown]);
  const todayItems = byDay.get(dayKey(now)) ?? [];
  const week = weekDays(selected);
  const groups = conflicts.data ?? [];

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
              <ScheduleSide {...{ selected, byDay, now, view, setSelected, setView, upcoming, openItem }} />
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
      {editing && <AppointmentActions {...{ editing, editingVideo, onCheckIn, onNoShow, onReminder, onJoin, cancel }} />}

      <ExternalEventModal external={external} setExternal={setExternal} />

      <OverlapReview {...{ reviewing, setReviewing, groups, dialogs, say, failure, refresh }} />
    </Stack>
  );
}
