import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { scheduleWindow } from './useSchedule';

describe('the days the schedule asks for', () => {
  it.each(['2026-01-01', '2026-03-01', '2026-12-14', '2026-12-31', '2028-02-29'])('around %s', (text) => {
    const day = DateTime.fromISO(text);
    const { from, to } = scheduleWindow(day);
    expect(DateTime.fromISO(from) <= day.minus({ days: 120 })).toBe(true);
    expect(DateTime.fromISO(to) >= day.plus({ days: 180 })).toBe(true);
  });

  it('stays the same while the view pages week by week inside one step, so the cache answers', () => {
    const windows = new Set([0, 7, 14, 21].map((days) => JSON.stringify(scheduleWindow(DateTime.fromISO('2026-03-02').plus({ days })))));
    expect(windows.size).toBe(1);
  });
});
