import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { firstPreferredSlot } from './present.logic';

// A Friday.
const TODAY = DateTime.fromISO('2026-03-27T16:40');

describe('where a booking from the waitlist starts', () => {
  it.each([
    ['any time: tomorrow at the usual start', null, { date: '2026-03-28', time: '09:00' }],
    ['Mondays after 17:30', { days: [1], after: '17:30' }, { date: '2026-03-30', time: '17:30' }],
    ['Fridays only: a week out, not today', { days: [5] }, { date: '2026-04-03', time: '09:00' }],
    ['only a latest time', { before: '12:00' }, { date: '2026-03-28', time: '09:00' }],
    ['a broken time is not used', { after: '25:00' }, { date: '2026-03-28', time: '09:00' }],
    ['Saturday or Wednesday: the nearer one', { days: [3, 6] }, { date: '2026-03-28', time: '09:00' }],
    ['Wednesdays: across the month end', { days: [3] }, { date: '2026-04-01', time: '09:00' }],
  ])('%s', (_name, window, slot) => {
    expect(firstPreferredSlot(window, TODAY, '09:00')).toEqual(slot);
  });
});
