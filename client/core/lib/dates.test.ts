import { describe, expect, it } from 'vitest';
import { parseCalendarDate, parseInstant, timeValue } from './dates';

describe('dates', () => {
  it('reads a calendar date as local midnight, never UTC midnight', () => {
    const date = parseCalendarDate('2025-03-09');
    expect([date?.getFullYear(), date?.getMonth(), date?.getDate(), date?.getHours()]).toEqual([2025, 2, 9, 0]);
  });

  it.each([
    ['2025-01-02 10:00:00', '2025-01-02T10:00:00.000Z'],
    ['2025-01-02T10:00:00', '2025-01-02T10:00:00.000Z'],
    ['2025-01-02T10:00:00+02:00', '2025-01-02T08:00:00.000Z'],
    ['2025-01-02T10:00:00.5Z', '2025-01-02T10:00:00.500Z'],
  ])('reads the instant %s as %s', (text, iso) => {
    expect(parseInstant(text)?.toISOString()).toBe(iso);
  });

  it.each([[''], ['soon'], [null], ['2025-02-30'], [42]])('treats %j as unreadable', (value) => {
    expect(timeValue(value)).toBeNull();
  });
});
