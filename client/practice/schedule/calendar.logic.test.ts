import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import {
  zoneLabel,
  blockGeometry,
  canRecordAttendance,
  gapLabel,
  itemsByDay,
  localToInstant,
  mergeSchedule,
  monthCells,
  overlappingIds,
  overlaps,
  resizedDuration,
  startOf,
  steppedDuration,
  quickTurnarounds,
  timeAtOffset,
  weekDays,
  weekHeading,
} from './calendar.logic';

const at = (iso: string, minutes = 50, extra: Record<string, unknown> = {}) => ({
  id: Math.random(),
  scheduled_start: iso,
  duration_minutes: minutes,
  status: 'scheduled',
  ...extra,
});

describe('local day boundaries', () => {
  it.each([
    // 23:30 local is on its own local day, east and west of UTC.
    ['America/Los_Angeles', '2026-03-11T06:30:00Z', '2026-03-10'],
    ['America/New_York', '2026-11-02T04:30:00Z', '2026-11-01'],
    ['Asia/Tokyo', '2026-03-10T14:30:00Z', '2026-03-10'],
    ['Australia/Sydney', '2026-04-04T12:30:00Z', '2026-04-04'],
    ['Europe/Berlin', '2026-12-31T22:30:00Z', '2026-12-31'],
    ['Pacific/Kiritimati', '2026-06-30T09:30:00Z', '2026-06-30'],
  ])('in %s, %s falls on %s', (zone, instant, day) => {
    const byDay = itemsByDay([at(instant)], zone);
    expect([...byDay.keys()]).toEqual([day]);
  });

  it.each([
    ['America/Los_Angeles', '2026-03-07T07:30:00Z', '2026-03-01', 'March 1-7, 2026'],
    ['Asia/Tokyo', '2026-03-07T14:30:00Z', '2026-03-01', 'March 1-7, 2026'],
    ['Asia/Tokyo', '2026-03-07T15:30:00Z', '2026-03-08', 'March 8-14, 2026'],
    ['America/New_York', '2026-04-02T12:00:00Z', '2026-03-29', 'March 29 - April 4, 2026'],
    ['Europe/London', '2026-12-31T12:00:00Z', '2026-12-27', 'December 27 - January 2, 2027'],
  ])('weeks start on the local Sunday (%s, %s)', (zone, instant, sunday, heading) => {
    const day = DateTime.fromISO(instant, { zone });
    const days = weekDays(day);
    expect(days[0]?.toISODate()).toBe(sunday);
    expect(days).toHaveLength(7);
    expect(weekHeading(day)).toBe(heading);
  });

  it('a week across the spring change still has seven local midnights', () => {
    const days = weekDays(DateTime.fromISO('2026-03-09T12:00', { zone: 'America/Chicago' }));
    expect(days.map((d) => [d.toISODate(), d.hour])).toEqual(
      ['03-08', '03-09', '03-10', '03-11', '03-12', '03-13', '03-14'].map((md) => [`2026-${md}`, 0]),
    );
  });

  it.each([
    ['2026-02', 0, 28, 28],
    ['2026-03', 0, 31, 35],
    ['2026-08', 6, 31, 42],
    ['2026-11', 0, 30, 35],
  ])('month %s: %i leading blanks, %i days, %i cells', (month, lead, days, cells) => {
    const grid = monthCells(DateTime.fromISO(`${month}-15`, { zone: 'America/Denver' }));
    expect(grid.findIndex((cell) => cell !== null)).toBe(lead);
    expect(grid.filter(Boolean)).toHaveLength(days);
    expect(grid).toHaveLength(cells);
  });
});

describe('overlaps', () => {
  it.each([
    ['touching', at('2026-05-04T16:00:00Z', 50), at('2026-05-04T16:50:00Z'), false],
    ['one minute over', at('2026-05-04T16:00:00Z', 51), at('2026-05-04T16:50:00Z'), true],
    ['same start', at('2026-05-04T16:00:00Z'), at('2026-05-04T16:00:00Z', 30), true],
    ['inside', at('2026-05-04T16:00:00Z', 90), at('2026-05-04T16:30:00Z', 15), true],
    ['apart', at('2026-05-04T16:00:00Z'), at('2026-05-04T18:00:00Z'), false],
    ['missing duration means 50', at('2026-05-04T16:00:00Z', 0), at('2026-05-04T16:45:00Z'), true],
  ])('%s', (_name, a, b, expected) => {
    expect(overlaps(a, b)).toBe(expected);
    expect(overlaps(b, a)).toBe(expected);
  });

  it('flags only appointments that overlap, never cancelled ones or outside events', () => {
    const a = at('2026-05-04T16:00:00Z', 50, { id: 1 });
    const b = at('2026-05-04T16:30:00Z', 50, { id: 2 });
    const c = at('2026-05-04T17:10:00Z', 50, { id: 3 });
    const touching = at('2026-05-04T18:00:00Z', 50, { id: 6 });
    const gone = at('2026-05-04T17:30:00Z', 50, { id: 4, status: 'cancelled' });
    const outside = at('2026-05-04T17:30:00Z', 50, { id: 5, external: true });
    expect([...overlappingIds([c, gone, a, touching, b, outside])].sort()).toEqual([1, 2, 3]);
  });
});

describe('grid geometry', () => {
  it.each([
    ['10 minutes', '2026-05-04T09:15', 10, { top: 555, height: 24, timeInline: true, showDetailLine: false }],
    ['50 minutes', '2026-05-04T00:00', 50, { top: 0, height: 50, timeInline: false, showDetailLine: false }],
    ['an hour', '2026-05-04T23:00', 60, { top: 1380, height: 60, timeInline: false, showDetailLine: true }],
  ])('%s', (_name, local, minutes, expected) => {
    const instant = DateTime.fromISO(local, { zone: 'Asia/Kolkata' }).toUTC().toISO()!;
    expect(blockGeometry(at(instant, minutes), 'Asia/Kolkata')).toEqual(expected);
  });

  it.each([
    [0, 0, 0],
    [7, 0, 0],
    [8, 0, 15],
    [599, 9, 59],
    [600, 10, 0],
    [1500, 23, 59],
    [-20, 0, 0],
  ])('a click at %ipx picks %i:%i', (y, hour, minute) => {
    expect(timeAtOffset(y)).toEqual({ hour, minute });
  });
});

describe('schedule contents', () => {
  it('drops cancelled and rescheduled appointments and the outside events that mirror one', () => {
    const kept = at('2026-05-04T16:00:00Z', 50, { id: 1, google_event_id: 'g1' });
    const merged = mergeSchedule(
      [
        kept,
        at('2026-05-04T18:00:00Z', 50, { id: 2, status: 'Cancelled' }),
        at('2026-05-04T19:00:00Z', 50, { id: 3, status: 'rescheduled' }),
      ],
      [
        at('2026-05-04T16:00:00Z', 50, { external: true, google_event_id: 'g1' }),
        at('2026-05-05T16:00:00Z', 50, { external: true, google_event_id: 'g2' }),
      ],
    );
    expect(merged.map((item) => (item as { google_event_id?: string }).google_event_id ?? item.id)).toEqual(['g1', 'g2']);
    expect(merged[0]).toBe(kept);
  });

  it.each<[string, Record<string, unknown>[], Record<string, unknown>[], string[]]>([
    [
      'an event mirrored by a kept appointment is shown once, as the appointment',
      [{ id: 1, google_event_id: 'g1' }],
      [{ google_event_id: 'g1' }],
      ['a1'],
    ],
    [
      'an event whose appointment was cancelled stands on its own',
      [{ id: 1, google_event_id: 'g1', status: 'cancelled' }],
      [{ google_event_id: 'g1' }],
      ['eg1'],
    ],
    [
      'appointments without an event id hide nothing',
      [{ id: 1, google_event_id: null }, { id: 2 }],
      [{ google_event_id: 'g1' }, {}],
      ['a1', 'a2', 'eg1', 'e-'],
    ],
    ['an empty event id is no match for an empty one', [{ id: 1, google_event_id: '' }], [{ google_event_id: '' }], ['a1', 'e']],
    ['no events: the appointments alone', [{ id: 1 }, { id: 2, status: 'no_show' }], [], ['a1', 'a2']],
    ['no appointments: every event', [], [{ google_event_id: 'g1' }, { google_event_id: 'g2' }], ['eg1', 'eg2']],
  ])('%s', (_case, appointments, events, expected) => {
    const merged = mergeSchedule(
      appointments.map((extra) => at('2026-05-04T16:00:00Z', 50, extra)),
      events.map((extra) => at('2026-05-04T16:00:00Z', 50, { ...extra, id: undefined, external: true })),
    );
    const label = (item: { external?: boolean; id?: unknown; google_event_id?: string | null }) =>
      item.external ? `e${item.google_event_id ?? '-'}` : `a${String(item.id)}`;
    expect(merged.map(label)).toEqual(expected);
  });

  it.each([
    ['scheduled', true],
    ['Scheduled', true],
    ['in_progress', false],
    ['no_show', false],
    ['requested', false],
    ['completed', false],
    [null, false],
  ])('attendance is offered for status %s: %s', (status, expected) => {
    expect(canRecordAttendance({ status })).toBe(expected);
  });

  it('offers no attendance for a calendar block, which has no client', () => {
    expect(canRecordAttendance({ status: 'scheduled', patient_id: null, calendar_title: 'Lunch' })).toBe(false);
    expect(canRecordAttendance({ status: 'scheduled', patient_id: 12 })).toBe(true);
  });

  it.each([
    [44, null],
    [45, { amount: 45, unit: 'min' }],
    [89, { amount: 89, unit: 'min' }],
    [90, { amount: 2, unit: 'hours' }],
    [119, { amount: 2, unit: 'hours' }],
    [150, { amount: 3, unit: 'hours' }],
  ])('a gap of %i minutes reads %j', (minutes, expected) => {
    expect(gapLabel(minutes)).toEqual(expected);
  });

  it('counts quick turnarounds of 0 to 15 minutes', () => {
    const day = [at('2026-05-04T16:00:00Z'), at('2026-05-04T17:00:00Z'), at('2026-05-04T17:50:00Z'), at('2026-05-04T19:30:00Z')];
    expect(quickTurnarounds(day)).toBe(2);
  });

  it.each([
    ['America/New_York', '2026-03-08', '09:00', '2026-03-08T13:00:00Z'],
    ['America/New_York', '2026-03-07', '09:00', '2026-03-07T14:00:00Z'],
    ['Asia/Tokyo', '2026-01-01', '08:30', '2025-12-31T23:30:00Z'],
    ['America/New_York', '2026-13-01', '09:00', null],
  ])('in %s, %s %s is the instant %s', (zone, date, time, expected) => {
    expect(localToInstant(date, time, zone)).toBe(expected);
  });
});

describe('resizing a block by its lower edge', () => {
  const at = (hhmm: string) => DateTime.fromISO(`2026-03-04T${hhmm}`);
  it.each([
    ['an end off the quarter snaps to the nearest one', '09:00', 50, 0, 45],
    ['a pull past the half snaps to the next quarter', '09:00', 50, 12, 60],
    ['an odd start keeps an end already on the quarter', '09:10', 50, 0, 50],
    ['shrinking stops a quarter hour after the start', '09:00', 50, -200, 15],
    ['from an odd start, the shortest end is the next quarter after 15 minutes', '09:10', 50, -200, 20],
    ['the end never passes midnight', '22:30', 60, 300, 90],
  ])('%s', (_case, start, duration, dy, expected) => {
    expect(resizedDuration(at(start), duration, dy)).toBe(expected);
  });

  it.each([
    ['later from an end off the quarter', '09:00', 50, 1, 60],
    ['earlier from an end off the quarter', '09:00', 50, -1, 45],
    ['earlier from an end on the quarter', '09:00', 60, -1, 45],
    ['not shorter than a quarter hour', '09:00', 15, -1, 15],
    ['not past midnight', '23:30', 30, 1, 30],
  ] as const)('with the keyboard: %s', (_case, start, duration, direction, expected) => {
    expect(steppedDuration(at(start), duration, direction)).toBe(expected);
  });
});

describe('a parsed start', () => {
  it('is the same for the same text and follows the zone asked for', () => {
    const item = { scheduled_start: '2026-03-04T17:00:00Z' };
    expect(startOf(item)).toBe(startOf({ ...item }));
    expect(startOf(item, 'America/New_York')!.hour).toBe(12);
    expect(startOf(item, 'utc')!.hour).toBe(17);
    expect(startOf({ scheduled_start: 'not a time' })).toBeNull();
  });
});

describe('the zone named in the week grid', () => {
  it.each([
    ['America/Los_Angeles', 'en-US', 'PT', 'Pacific Time'],
    ['Asia/Kolkata', 'en-US', 'India Time', 'India Standard Time'],
    ['America/Argentina/Buenos_Aires', 'xx-invalid-locale-?', 'Buenos Aires', 'Buenos Aires'],
  ])('%s in %s reads as people say it', (zone, locale, short, long) => {
    expect(zoneLabel(zone, locale)).toEqual({ short, long });
  });

  it('is unknown for a zone it cannot name', () => {
    expect(zoneLabel(undefined)).toBeNull();
    expect(zoneLabel('UTC')).toBeNull();
  });
});
