import { DateTime } from 'luxon';
import type { Therapist } from '../auth/types';
import { alertDestination, type AlertRow } from '../frame/alerts.logic';
import { translate } from '../i18n';
import type { LocalNotification, MobileShell } from '../mobile/shell';
import { fetchAppointments, fetchUnconfirmed, fetchUnsigned } from './api';
import { worksOutcomes } from './dayWrap.logic';
import { clinicianZone } from './home.logic';
import {
  APPT_DAY_KEY,
  BRIEF_DAY_KEY,
  newAlertReminders,
  planReminders,
  readApptDay,
  readIdList,
  readJsonString,
  SEEN_ALERTS_KEY,
  WRAP_DAY_KEY,
  type Reminder,
} from './reminders.logic';

type Shell = Pick<MobileShell, 'preferences' | 'localNotifications'>;

async function read(shell: Shell, key: string): Promise<string | null> {
  try {
    return await shell.preferences.get(key);
  } catch {
    return null;
  }
}

async function write(shell: Shell, key: string, value: unknown): Promise<void> {
  try {
    await shell.preferences.set?.(key, JSON.stringify(value));
  } catch {
    // Bookkeeping that cannot be written only means a reminder may be scheduled again.
  }
}

async function post(shell: Shell, reminders: Reminder[]): Promise<void> {
  if (reminders.length === 0 || !shell.localNotifications) return;
  const list: LocalNotification[] = reminders.map((r) => ({ id: r.id, title: r.title, body: r.body, at: r.at, extra: { route: r.route } }));
  try {
    await shell.localNotifications.schedule(list);
  } catch {
    // A reminder that could not be scheduled is not worth an error on screen.
  }
}

const settled = <T>(result: PromiseSettledResult<T>): T | null => (result.status === 'fulfilled' ? result.value : null);

/** Today's session reminders, the morning brief and the wrap-up, from the day's lists. */
export async function scheduleDayReminders(shell: Shell, therapist: Therapist | null, now: Date = new Date()): Promise<Reminder[]> {
  const [appointments, unsigned, unconfirmed] = await Promise.allSettled([fetchAppointments(), fetchUnsigned(), fetchUnconfirmed()]);
  const pending = (settled(unsigned)?.length ?? 0) + (worksOutcomes(therapist) ? (settled(unconfirmed)?.length ?? 0) : 0);
  const zone = clinicianZone(therapist);
  const book = {
    apptDay: readApptDay(await read(shell, APPT_DAY_KEY)),
    briefDay: readJsonString(await read(shell, BRIEF_DAY_KEY)),
    wrapDay: readJsonString(await read(shell, WRAP_DAY_KEY)),
  };
  const time = (at: DateTime) =>
    new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: '2-digit', timeZone: zone }).format(at.toJSDate());
  const plan = planReminders(DateTime.fromJSDate(now).setZone(zone), settled(appointments) ?? [], pending, book, {
    sessionTitle: translate('Session in 10 minutes'),
    sessionBody: (at) => translate('Session at {time}', { time: at }),
    briefTitle: translate('Your day with Nuvo'),
    briefBody: (n, first) =>
      n === 1
        ? translate('1 session today, first at {time}', { time: first })
        : translate('{n} sessions today, first at {time}', { n, time: first }),
    wrapTitle: translate('Wrap up your day'),
    wrapBody: (n) =>
      n === 1
        ? translate('1 item to close out — notes, outcomes, hours')
        : translate('{n} items to close out — notes, outcomes, hours', { n }),
    time,
  });
  await post(shell, plan.reminders);
  await write(shell, APPT_DAY_KEY, plan.book.apptDay);
  if (plan.book.briefDay) await write(shell, BRIEF_DAY_KEY, plan.book.briefDay);
  if (plan.book.wrapDay) await write(shell, WRAP_DAY_KEY, plan.book.wrapDay);
  return plan.reminders;
}

/** After an alert reload: up to three new alerts, never on the first run. */
export async function announceNewAlerts(shell: Shell, alerts: readonly AlertRow[], now: Date = new Date()): Promise<Reminder[]> {
  const seen = readIdList(await read(shell, SEEN_ALERTS_KEY));
  const result = newAlertReminders(
    seen,
    alerts.map((a) => ({ id: a.id, route: alertDestination(a, true) })),
    now,
    // The alert's own words may name a client; a lock screen shows only that something is waiting.
    { title: translate('Nuvo'), body: translate('You have a new alert') },
  );
  await write(shell, SEEN_ALERTS_KEY, result.seen);
  await post(shell, result.reminders);
  return result.reminders;
}
