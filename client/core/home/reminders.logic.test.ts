import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { newAlertReminders, planReminders, type ReminderBook } from './reminders.logic';

const zone = 'America/Chicago';
const at = (time: string) => DateTime.fromISO(`2026-05-04T${time}`, { zone }) as DateTime<true>;
const texts = {
  sessionTitle: 'Session in 10 minutes',
  sessionBody: (time: string) => `Session at ${time}`,
  briefTitle: 'Your day with Nuvo',
  briefBody: (n: number, time: string) => `${n} session${n === 1 ? '' : 's'} today, first at ${time}`,
  wrapTitle: 'Wrap up your day',
  wrapBody: (n: number) => `${n} item${n === 1 ? '' : 's'} to close out — notes, outcomes, hours`,
  time: (d: DateTime) => d.toFormat('HH:mm'),
};
const empty: ReminderBook = { apptDay: null, briefDay: null, wrapDay: null };
const nineOhFive = { id: 42, scheduled_start: at('09:05').toUTC().toISO() };

describe('session reminders', () => {
  it.each([
    ['08:54:54', true],
    ['08:54:55', false],
    ['08:54:59', false],
  ])('scheduled at %s: reminder %s', (now, expected) => {
    const { reminders } = planReminders(at(now), [nineOhFive], 0, empty, texts);
    const session = reminders.filter((r) => r.id === 2_000_042);
    expect(session.length === 1).toBe(expected);
    if (expected) expect(session[0]).toMatchObject({ at: at('08:55').toJSDate(), route: '/m/schedule', body: 'Session at 09:05' });
  });

  it('never repeats on the same day, and starts afresh the next', () => {
    const first = planReminders(at('07:00'), [nineOhFive], 0, empty, texts);
    expect(planReminders(at('07:30'), [nineOhFive], 0, first.book, texts).reminders).toEqual([]);
    const tomorrow = { id: 42, scheduled_start: at('09:05').plus({ days: 1 }).toUTC().toISO() };
    const next = planReminders(at('07:00').plus({ days: 1 }), [tomorrow], 0, first.book, texts);
    expect(next.reminders.map((r) => r.id)).toEqual([2_000_042, 1001]);
  });

  it('skips cancelled and other days, and takes the id modulo a million', () => {
    const list = [
      { id: 7, status: 'cancelled', scheduled_start: at('13:00').toUTC().toISO() },
      { id: 8, scheduled_start: at('13:00').plus({ days: 1 }).toUTC().toISO() },
      { id: 3_000_005, start_time: at('15:00').toUTC().toISO() },
    ];
    expect(planReminders(at('12:00'), list, 0, empty, texts).reminders.map((r) => r.id)).toEqual([2_000_005]);
  });
});

describe('brief and wrap-up', () => {
  it('schedules the 08:00 brief before eight with a session today, once', () => {
    const list = [nineOhFive, { id: 43, scheduled_start: at('14:00').toUTC().toISO() }];
    const { reminders, book } = planReminders(at('06:30'), list, 0, empty, texts);
    expect(reminders.find((r) => r.id === 1001)).toMatchObject({
      at: at('08:00').toJSDate(),
      body: '2 sessions today, first at 09:05',
      route: '/m/today',
    });
    expect(book.briefDay).toBe('2026-05-04');
    expect(planReminders(at('07:00'), list, 0, book, texts).reminders.some((r) => r.id === 1001)).toBe(false);
  });

  it.each([
    ['07:59', [nineOhFive], true],
    ['08:00', [nineOhFive], false],
    ['06:00', [], false],
  ])('brief at %s', (now, list, expected) => {
    expect(planReminders(at(now), list, 0, empty, texts).reminders.some((r) => r.id === 1001)).toBe(expected);
  });

  it.each([
    ['17:59', 1, '1 item to close out — notes, outcomes, hours'],
    ['17:59', 3, '3 items to close out — notes, outcomes, hours'],
    ['18:00', 3, null],
    ['10:00', 0, null],
  ])('wrap-up at %s with %i pending', (now, pending, body) => {
    const wrap = planReminders(at(now), [], pending, empty, texts).reminders.find((r) => r.id === 1002);
    expect(wrap?.body ?? null).toBe(body);
    if (wrap) expect(wrap.at).toEqual(at('18:00').toJSDate());
  });
});

describe('new alerts', () => {
  const alerts = (ids: number[]) => ids.map((id) => ({ id, route: `/m/clients/${id}` }));
  const words = { title: 'Nuvo', body: 'You have a new alert' };

  it('only records on the first run', () => {
    const first = newAlertReminders([], alerts([1, 2]), new Date(0), words);
    expect(first).toEqual({ reminders: [], seen: [1, 2] });
  });

  it('announces at most three new ones a second later', () => {
    const later = newAlertReminders([1, 2], alerts([1, 2, 3, 4, 5, 6, 7]), new Date(0), words);
    expect(later.reminders.map((r) => [r.id, r.at.getTime(), r.route])).toEqual([
      [3_000_003, 1000, '/m/clients/3'],
      [3_000_004, 1000, '/m/clients/4'],
      [3_000_005, 1000, '/m/clients/5'],
    ]);
    expect(later.seen).toEqual([1, 2, 3, 4, 5, 6, 7]);
  });

  it('keeps the newest 300 ids', () => {
    const seen = Array.from({ length: 300 }, (_, i) => i + 1);
    expect(newAlertReminders(seen, alerts([1000]), new Date(0), words).seen).toHaveLength(300);
    expect(newAlertReminders(seen, alerts([1000]), new Date(0), words).seen.at(-1)).toBe(1000);
  });
});
