import { DateTime } from 'luxon';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { RequestError } from '../../core/api';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { openExternal } from '../../core/lib/links';
import { askAssistant, cancelAppointment, checkIn, createAppointment, markNoShow, updateAppointment } from './api';
import { saveWithChecks } from './AppointmentEditor';
import { endOf } from './calendar.logic';
import { parseScheduleCommand } from './command.logic';
import { videoLink } from './present.logic';
import type { Appointment, CalendarItem } from './types';
import { useChoice } from './useChoice';
import type { useSchedule } from './useSchedule';

type Moving = Record<number, Partial<Pick<Appointment, 'scheduled_start' | 'duration_minutes'>>>;

/** What the desktop schedule does to an appointment: drag, cancel, attendance, the video session, the command line. */
export function useScheduleActions(
  schedule: Pick<ReturnType<typeof useSchedule<string>>, 'clients' | 'profile' | 'refresh' | 'setItems' | 'setEditor' | 'say'>,
  {
    dialogs,
    choose,
    onSaved,
    failure,
  }: {
    dialogs: ReturnType<typeof useDialogs>;
    choose: ReturnType<typeof useChoice>['choose'];
    onSaved: (saved: Appointment[], newClient: boolean) => void;
    failure: (error: unknown, fallback: string) => string;
  },
) {
  const navigate = useNavigate();
  const { clients, profile, refresh, setItems, setEditor, say } = schedule;
  const [command, setCommand] = useState('');
  // Where a dragged appointment is drawn until the service answers: a new start or a new length.
  const [moving, setMoving] = useState<Moving>({});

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

  return { command, setCommand, moving, move, resize, cancel, onCheckIn, onNoShow, onJoin, runCommand };
}
