import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import {
  outOfState,
  overlapGroups,
  reminderTimes,
  shiftOccurrence,
  spansOverlap,
  stateOfAddress,
  weeklyStarts,
  withinWorkingHours,
} from './time.js';

const local = (instants: string[], zone: string) =>
  instants.map((i) => DateTime.fromISO(i, { zone: 'utc' }).setZone(zone).toFormat('yyyy-MM-dd HH:mm'));

describe('weekly series', () => {
  it.each([
    // Spring forward and fall back, west and east of UTC, and the southern hemisphere's April change.
    [
      'America/Los_Angeles',
      '2026-03-02T17:00:00Z',
      '2026-03-23',
      ['2026-03-02', '2026-03-09', '2026-03-16', '2026-03-23'],
    ],
    [
      'America/New_York',
      '2026-10-19T13:00:00Z',
      '2026-11-09',
      ['2026-10-19', '2026-10-26', '2026-11-02', '2026-11-09'],
    ],
    ['Europe/Berlin', '2026-03-16T08:00:00Z', '2026-04-06', ['2026-03-16', '2026-03-23', '2026-03-30', '2026-04-06']],
    [
      'Australia/Sydney',
      '2026-03-22T22:00:00Z',
      '2026-04-13',
      ['2026-03-23', '2026-03-30', '2026-04-06', '2026-04-13'],
    ],
  ])('in %s keeps 09:00 across the change', (zone, first, until, days) => {
    const starts = weeklyStarts(first, zone, until);
    expect(local(starts, zone)).toEqual(days.map((day) => `${day} 09:00`));
  });

  it('seeds six months ahead without drifting, across both changes and month ends', () => {
    const zone = 'America/Chicago';
    const first = DateTime.fromISO('2026-01-30T09:00', { zone }).toUTC().toISO()!;
    const starts = weeklyStarts(first, zone);
    expect(starts).toHaveLength(26);
    expect(new Set(local(starts, zone).map((text) => text.slice(11)))).toEqual(new Set(['09:00']));
    expect(local(starts, zone).slice(0, 2)).toEqual(['2026-01-30 09:00', '2026-02-06 09:00']);
    expect(local(starts, zone).at(-1)).toBe('2026-07-24 09:00');
    // The UTC hour is what changes: 15:00 in winter, 14:00 in summer.
    expect(starts[0]).toBe('2026-01-30T15:00:00Z');
    expect(starts.at(-1)).toBe('2026-07-24T14:00:00Z');
  });

  it('an end date earlier than the start gives no occurrences, and the end day itself is included', () => {
    expect(weeklyStarts('2026-05-04T16:00:00Z', 'UTC', '2026-05-01')).toEqual([]);
    expect(weeklyStarts('2026-05-04T16:00:00Z', 'UTC', '2026-05-11')).toHaveLength(2);
  });

  it.each([
    // An occurrence after the clock change moves to the new wall-clock time, not by a fixed number of hours.
    [
      'moved an hour later',
      '2026-10-26T13:00:00Z',
      '2026-10-26T14:00:00Z',
      '2026-11-09T14:00:00Z',
      '2026-11-09T15:00:00Z',
    ],
    [
      'moved to the next day',
      '2026-10-26T13:00:00Z',
      '2026-10-27T13:00:00Z',
      '2026-11-02T14:00:00Z',
      '2026-11-03T14:00:00Z',
    ],
  ])('following occurrences %s', (_name, from, to, occurrence, expected) => {
    expect(shiftOccurrence(occurrence, from, to, 'America/New_York')).toBe(expected);
  });
});

describe('overlaps', () => {
  const span = (id: number, start: string, duration = 50) => ({
    id,
    scheduled_start: start,
    duration_minutes: duration,
  });
  it.each([
    ['touching', span(1, '2026-05-04T16:00:00Z'), span(2, '2026-05-04T16:50:00Z'), false],
    ['overlapping by a minute', span(1, '2026-05-04T16:00:00Z', 51), span(2, '2026-05-04T16:50:00Z'), true],
    ['one inside the other', span(1, '2026-05-04T16:00:00Z', 120), span(2, '2026-05-04T17:00:00Z', 10), true],
  ])('%s', (_name, a, b, expected) => {
    expect(spansOverlap(a, b)).toBe(expected);
    expect(spansOverlap(b, a)).toBe(expected);
  });

  it('groups chains of overlaps and leaves touching ones apart', () => {
    const groups = overlapGroups([
      span(3, '2026-05-04T17:20:00Z'),
      span(1, '2026-05-04T16:00:00Z'),
      span(2, '2026-05-04T16:40:00Z'),
      span(4, '2026-05-04T18:20:00Z'),
      span(5, '2026-05-05T16:00:00Z'),
      span(6, '2026-05-05T16:00:00Z', 30),
    ]);
    expect(groups.map((group) => group.map((item) => item.id))).toEqual([
      [1, 2, 3],
      [5, 6],
    ]);
  });
});

describe('working and quiet hours', () => {
  const hours = { start: '08:00', end: '19:00', days: [1, 2, 3, 4, 5] };
  it.each([
    ['Monday 08:00', '2026-11-02T16:00:00Z', 50, true],
    ['Monday 07:45', '2026-11-02T15:45:00Z', 50, false],
    ['Friday 18:10 for 50 minutes', '2026-11-07T02:10:00Z', 50, true],
    ['Friday 18:15 for 50 minutes', '2026-11-07T02:15:00Z', 50, false],
    ['Sunday', '2026-11-01T18:00:00Z', 50, false],
  ])('%s (Los Angeles)', (_name, start, duration, expected) => {
    expect(withinWorkingHours(start, duration, hours, 'America/Los_Angeles')).toBe(expected);
  });

  it('moves reminders out of quiet hours and drops ones already due', () => {
    const zone = 'America/Los_Angeles';
    const start = DateTime.fromISO('2026-11-10T09:00', { zone }).toUTC().toISO()!;
    const now = DateTime.fromISO('2026-11-04T00:00', { zone });
    const times = reminderTimes(start, [10080, 1440, 120], { start: '21:00', end: '08:00' }, zone, now);
    // A week before is already past; a day before stays at 09:00; two hours before (07:00) waits until 08:00.
    expect(local(times, zone)).toEqual(['2026-11-09 09:00', '2026-11-10 08:00']);
  });
});

describe('the out-of-state rule', () => {
  const ca = { state: 'CA', status: 'active', expires_at: '2027-01-31' };
  it.each([
    ['no states recorded', [], 'OR', false],
    ['client in an authorized state', [ca], 'CA', false],
    ['client elsewhere', [ca], 'OR', true],
    ['client state unknown', [ca], null, false],
    ['authorization expired before the session', [{ ...ca, expires_at: '2026-05-01' }], 'CA', true],
    ['expires on the session day', [{ ...ca, expires_at: '2026-05-04' }], 'CA', false],
    ['authorization not active', [{ ...ca, status: 'pending' }], 'CA', true],
    ['no expiry recorded', [{ ...ca, expires_at: null }], 'CA', false],
  ])('%s', (_name, authorizations, state, expected) => {
    expect(outOfState(authorizations, state, '2026-05-04')).toBe(expected);
  });

  it.each([
    ['12 Oak St, Portland, OR 97205', 'OR'],
    ['400 Main St, Reno, NV 89501-1234', 'NV'],
    ['Somewhere, CA', 'CA'],
    ['PO Box 12', null],
    [null, null],
  ])('reads the state of %s', (address, state) => {
    expect(stateOfAddress(address)).toBe(state);
  });
});
