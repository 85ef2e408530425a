import { readFileSync } from 'node:fs';
import ICAL from 'ical.js';
import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import {
  buildFeed,
  IcsError,
  initialsOf,
  MAX_EVENTS_PER_FILE,
  MAX_SESSIONS_PER_IMPORT,
  readIcs,
  TOO_MANY_EVENTS,
  TOO_MANY_SESSIONS,
} from './ics.js';

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');
const now = DateTime.fromISO('2026-10-01T00:00:00Z');
const inZone = (instant: string, zone: string) =>
  DateTime.fromISO(instant, { zone: 'utc' }).setZone(zone).toFormat('yyyy-MM-dd HH:mm');

describe('reading .ics files', () => {
  it('expands a weekly rule in its own zone across the clock change, with an excluded date and a moved one', () => {
    const { events, allDay } = readIcs(fixture('recurring.ics'), 'America/Los_Angeles', now);
    expect(allDay).toBe(0);
    expect(events.map((e) => [inZone(e.start, 'America/New_York'), e.title, e.durationMinutes])).toEqual([
      ['2026-10-19 09:00', 'Session with M.', 50],
      ['2026-11-02 09:00', 'Session with M.', 50],
      ['2026-11-09 11:00', 'Session with M. (moved)', 50],
    ]);
    expect(events[0]!.location).toBe('Office 2');
    expect(new Set(events.map((e) => e.key)).size).toBe(3);
  });

  it('reads IANA zones without a definition, UTC and floating times, and leaves out all-day and cancelled events', () => {
    const { events, allDay } = readIcs(fixture('zones-and-all-day.ics'), 'America/Denver', now);
    expect(allDay).toBe(1);
    expect(events.map((e) => [e.title, e.start, e.durationMinutes])).toEqual([
      ['Early call', '2026-11-30T23:30:00Z', 45],
      ['Afternoon', '2026-12-02T17:00:00Z', 60],
      // A floating time is the importer's own wall clock.
      ['Floating', '2026-12-03T17:00:00Z', 50],
    ]);
    expect(events[1]!.notes).toBe('Bring the forms');
  });

  it.each([
    ['a truncated file', fixture('malformed.ics')],
    ['plain text', 'hello'],
    ['a vCard', 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\n'],
  ])('refuses %s with a sentence', (_name, source) => {
    expect(() => readIcs(source, 'UTC', now)).toThrow(IcsError);
  });

  it('stops an endless rule at six months', () => {
    const endless = fixture('recurring.ics').replace('RRULE:FREQ=WEEKLY;COUNT=4', 'RRULE:FREQ=DAILY');
    const { events } = readIcs(endless, 'UTC', now);
    expect(events.length).toBeGreaterThan(150);
    expect(events.length).toBeLessThanOrEqual(200);
  });
});

/** A calendar of `count` events, each repeating by `rule` (none when empty). */
function calendarOf(count: number, rule = ''): string {
  const events = Array.from(
    { length: count },
    (_, i) =>
      `BEGIN:VEVENT\r\nUID:e${i}@test\r\nDTSTART:20261002T${String(9 + (i % 8)).padStart(2, '0')}0000Z\r\nDTEND:20261002T${String(10 + (i % 8)).padStart(2, '0')}0000Z\r\nSUMMARY:S${i}\r\n${rule ? `RRULE:${rule}\r\n` : ''}END:VEVENT\r\n`,
  );
  return `BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n${events.join('')}END:VCALENDAR\r\n`;
}

describe('a calendar file that asks too much', () => {
  const refusal = (source: string) => {
    try {
      readIcs(source, 'UTC', now);
      return null;
    } catch (error) {
      return error instanceof IcsError ? [error.status, error.message] : [0, String(error)];
    }
  };

  it.each([
    ['more events than a file may hold', calendarOf(MAX_EVENTS_PER_FILE + 1), [413, TOO_MANY_EVENTS]],
    [
      'rules that fan out past the sessions one import may add',
      calendarOf(20, 'FREQ=MINUTELY'),
      [422, TOO_MANY_SESSIONS],
    ],
    ['many events each repeating daily', calendarOf(500, 'FREQ=DAILY'), [422, TOO_MANY_SESSIONS]],
  ])('is refused whole: %s', (_case, source, expected) => {
    expect(refusal(source)).toEqual(expected);
  });

  it('is read up to the bounds', () => {
    expect(readIcs(calendarOf(MAX_EVENTS_PER_FILE), 'UTC', now).events).toHaveLength(MAX_EVENTS_PER_FILE);
    expect(readIcs(calendarOf(10, 'FREQ=WEEKLY;COUNT=20'), 'UTC', now).events.length).toBeLessThanOrEqual(
      MAX_SESSIONS_PER_IMPORT,
    );
  });
});

describe('the subscribed feed', () => {
  it('is valid iCalendar that reads back the same events', () => {
    const text = buildFeed(
      'Nuvo · Lena',
      [
        {
          id: 7,
          start: '2026-11-01T16:00:00Z',
          durationMinutes: 50,
          summary: 'Session · M.B.',
          location: 'Office',
          updatedAt: '2026-10-01T00:00:00Z',
        },
        {
          id: 8,
          start: '2026-11-02T17:30:00Z',
          durationMinutes: 90,
          summary: 'Intake · J.K., with a comma; and semicolon',
          location: null,
          updatedAt: '2026-10-01T00:00:00Z',
        },
      ],
      'nuvo.test',
    );
    expect(text).toMatch(/^BEGIN:VCALENDAR\r\n/);
    const calendar = new ICAL.Component(ICAL.parse(text));
    expect(calendar.getFirstPropertyValue('version')).toBe('2.0');
    const events = calendar.getAllSubcomponents('vevent').map((v) => new ICAL.Event(v));
    expect(
      events.map((e) => [e.uid, e.summary, e.startDate.toJSDate().toISOString(), e.duration.toSeconds() / 60]),
    ).toEqual([
      ['appointment-7@nuvo.test', 'Session · M.B.', '2026-11-01T16:00:00.000Z', 50],
      ['appointment-8@nuvo.test', 'Intake · J.K., with a comma; and semicolon', '2026-11-02T17:30:00.000Z', 90],
    ]);
    // The same text also reads through the importer.
    expect(readIcs(text, 'UTC', DateTime.fromISO('2026-10-01T00:00:00Z')).events).toHaveLength(2);
  });

  it.each([
    ['Maya Brooks', 'M.B.'],
    ['Sarah and Alex', 'S.A.A.'],
    ['Anne-Marie Ó Súilleabháin', 'A.M.Ó.S.'],
    ['  ', 'Client'],
  ])('initials of %s', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});
