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
