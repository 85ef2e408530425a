import { describe, expect, it } from 'vitest';
import { ageOn, parseCalendarDate, parseInstant, timeValue } from './dates';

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

describe('age from a date of birth', () => {
  // Today is a local calendar date: the constructor takes local year, month (0-based) and day.
  const on = (y: number, m: number, d: number) => new Date(y, m - 1, d, 23, 59);
  it.each([
    ['1960-01-01', on(2026, 12, 13), 66],
    ['1960-12-13', on(2026, 12, 13), 66],
    ['1960-12-14', on(2026, 12, 13), 65],
    ['1990-12-31', on(2026, 12, 31), 36],
    ['1991-01-01', on(2026, 12, 31), 35],
    ['1991-01-01', on(2027, 1, 1), 36],
    ['2000-02-29', on(2025, 2, 28), 24],
    ['2000-02-29', on(2025, 3, 1), 25],
    ['2000-02-29', on(2028, 2, 29), 28],
    ['2026-12-13', on(2026, 12, 13), 0],
    ['2026-12-14', on(2026, 12, 13), null],
    ['1985-13-45', on(2026, 12, 13), null],
    ['2001-02-29', on(2026, 12, 13), null],
    ['', on(2026, 12, 13), null],
    [null, on(2026, 12, 13), null],
  ])('born %s, on %s → %s', (dob, today, age) => {
    expect(ageOn(dob, today)).toBe(age);
  });
});
