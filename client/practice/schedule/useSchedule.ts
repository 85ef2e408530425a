import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useCallback, useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import {
  APPOINTMENT_CREATED,
  decideRequest,
  fetchAppointments,
  fetchClients,
  fetchConflicts,
  fetchExternalEvents,
  fetchProfile,
  fetchUnconfirmed,
  scheduleKeys,
  sendReminder,
} from './api';
import { type EditorTarget } from './AppointmentEditor';
import { mergeSchedule, startOf } from './calendar.logic';
import { useOutcomeConfirmation } from './ConfirmOutcomes';
import type { Appointment, CalendarItem } from './types';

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

/**
 * The days the schedule asks the service for: 120 back and 240 ahead of an anchor that moves in
 * 60-day steps, so paging week by week reads from the cache and a far-off week still loads.
 */
export function scheduleWindow(day: DateTime): { anchor: DateTime; from: string; to: string } {
  const start = day.startOf('day');
  const anchor = start.minus({ days: (start.ordinal - 1) % 60 });
  return { anchor, from: anchor.minus({ days: 120 }).toISODate()!, to: anchor.plus({ days: 240 }).toISODate()! };
}

export function useScheduleData(inView: DateTime = DateTime.local()) {
  const queryClient = useQueryClient();
  const { anchor, from, to } = scheduleWindow(inView);
  const items = useQuery({
    queryKey: [...scheduleKeys.items, from, to],
    queryFn: async ({ signal }) => {
      const [appointments, events] = await Promise.all([
        fetchAppointments({ from, to }, signal),
        fetchExternalEvents(anchor.toJSDate(), signal),
      ]);
      return mergeSchedule<CalendarItem>(appointments, events);
    },
    placeholderData: (previous) => previous,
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
    queryClient.setQueriesData<CalendarItem[]>({ queryKey: scheduleKeys.items }, (current) => update(current ?? []));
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

export function useNow(): DateTime {
  const [now, setNow] = useState<DateTime>(() => DateTime.local());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(DateTime.local()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

/**
 * What the desktop schedule and the phone's share: the data and its refresh, the day in view and
 * how the arrows move it, the editor target, the message line, the outcomes a pre-licensed
 * clinician confirms, the brief's appointment link and the actions both offer on an appointment.
 * The two differ in layout only.
 */
export function useSchedule<V extends string>(initialView: V) {
  const { therapist } = useAuth();
  const [selected, setSelected] = useState<DateTime>(() => DateTime.local().startOf('day'));
  const data = useScheduleData(selected);
  const { refresh, setItems } = data;
  const preLicensed = therapist?.credential_type === 'trainee' || therapist?.credential_type === 'associate';
  const unconfirmed = useQuery({ queryKey: scheduleKeys.unconfirmed, queryFn: fetchUnconfirmed, enabled: preLicensed });
  const [view, setView] = useState<V>(initialView);
  const [editor, setEditor] = useState<EditorTarget | null>(null);
  const [message, setMessage] = useState<{ text: string; color: string } | null>(null);
  const say = useCallback((text: string, color = 'teal') => setMessage({ text, color }), []);
  const { confirmed, confirm } = useOutcomeConfirmation({
    onRescheduled: (appointment) => setEditor({ patientId: appointment.patient_id, date: DateTime.local().toISODate()! }),
    say,
  });

  useAppointmentLink(data.items.data, { select: setSelected, edit: setEditor, say: setMessage });

  const shift = (direction: number) =>
    setSelected((current) => (view === 'month' ? current.plus({ months: direction }) : current.plus({ days: 7 * direction })));

  /** Saved appointments replace their old copies on the schedule (a series comes back whole). */
  const mergeSaved = (saved: Appointment[]) =>
    setItems((current) => {
      const ids = new Set(saved.map((item) => item.id));
      return [...current.filter((item) => item.external || !ids.has(item.id)), ...saved];
    });

  const onReminder = async (appointment: Appointment) => {
    try {
      await sendReminder(appointment.id);
      say(translate('Reminder text sent.'));
    } catch (error) {
      say(error instanceof Error && error.message ? error.message : translate('Could not send reminder.'), 'red');
    }
  };

  const onDecide = useRequestDecision(refresh, say);

  return {
    ...data,
    therapist,
    preLicensed,
    unconfirmed,
    view,
    setView,
    selected,
    setSelected,
    shift,
    editor,
    setEditor,
    message,
    setMessage,
    say,
    confirmed,
    confirm,
    mergeSaved,
    onReminder,
    onDecide,
  };
}
