import { describe, expect, it } from 'vitest';
import { dayHeading, groupByDay, recordSlug } from './chartlog.logic';
import type { TimelineEvent } from './types';

const event = (id: string, day: string, source = 'note'): TimelineEvent => ({
  id,
  source,
  title: id,
  action: '',
  detail: '',
  severity: 'info',
  actor: 'clinician',
  createdAt: `${day}T12:00:00Z`,
  day,
  all_day: false,
});

describe('timeline grouping', () => {
  it('groups consecutive events by the service’s day and drops hidden sources', () => {
    const events = [event('a', '2026-03-02'), event('b', '2026-03-02', 'assessment'), event('c', '2026-03-01')];
    expect(groupByDay(events).map((g) => [g.day, g.events.map((e) => e.id)])).toEqual([
      ['2026-03-02', ['a', 'b']],
      ['2026-03-01', ['c']],
    ]);
    expect(groupByDay(events, new Set(['note'])).map((g) => g.day)).toEqual(['2026-03-02']);
  });

  it.each([
    ['2026-03-02', 'Today'],
    ['2026-03-01', 'Yesterday'],
    ['2026-02-20', 'Friday, February 20'],
    ['2025-12-31', 'Wednesday, December 31, 2025'],
  ])('heads %s as %s', (day, heading) => expect(dayHeading(day, '2026-03-02', '2026-03-01', 'en-US')).toBe(heading));

  it.each([
    ['Ana María O’Neil', 'Ana-Mar-a-O-Neil'],
    ['../..', 'client'],
  ])('names the export after %s', (name, slug) => expect(recordSlug(name)).toBe(slug));
});
