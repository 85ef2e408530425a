import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => localStorage.clear());

describe('locale formatting', () => {
  it.each([
    [null, '1,234.5', 'Mar 5, 2026'],
    ['zh', '1,234.5', '2026年3月5日'],
    ['fr', '1\u202f234,5', '5 mars 2026'],
    ['es', '1234,5', '5 mar 2026'],
  ])('stored %s formats numbers and calendar dates for its locale', async (stored, number, day) => {
    vi.resetModules();
    localStorage.clear();
    if (stored) localStorage.setItem('nuvo_locale', stored);
    const { formatNumber } = await import('./format');
    const { formatCalendarDate } = await import('./dates');
    expect(formatNumber(1234.5)).toBe(number);
    expect(formatCalendarDate('2026-03-05')).toBe(day);
    expect(formatNumber(Number.NaN)).toBe('');
  });
});

describe('hours', () => {
  it.each([
    [3, null, '3'],
    [1.5, null, '1.5'],
    [0.25, null, '0.25'],
    [2.1, null, '2.1'],
    [1.005, null, '1'],
    [12.3456, null, '12.35'],
    // The figure that read "472.75" on one line of the associate home and "472.8" on another.
    [472.75, null, '472.75'],
    [-0.001, null, '0'],
    [Number.NaN, null, '0'],
    [1234.5, 'fr', '1\u202f234,5'],
    [472.75, 'es', '472,75'],
  ])('%d in %s shows as %s', async (value, stored, shown) => {
    vi.resetModules();
    localStorage.clear();
    if (stored) localStorage.setItem('nuvo_locale', stored);
    const { formatHours } = await import('./format');
    expect(formatHours(value)).toBe(shown);
  });
});
