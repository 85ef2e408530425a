import { describe, expect, it } from 'vitest';
import {
  callVerdict,
  catchUpDays,
  formatClock,
  gapDays,
  historyChanges,
  hoursFromTimes,
  localToday,
  monthsOf,
  periodTotal,
  progressOf,
  reconcileRows,
  resolveSite,
  sessionEntry,
  shareUrl,
  trainingsOf,
} from './hours.logic';
import type { HoursCategory, HoursEntry, HoursProfile, HoursSite } from './types';

// West of UTC, where an evening is already tomorrow in UTC, and with clock changes in March and November.
process.env.TZ = 'America/Los_Angeles';

describe('numbers and times', () => {
  it.each([
    ['00:30', '12:30 AM'],
    ['12:00', '12:00 PM'],
    ['13:45', '1:45 PM'],
    ['9:05', '9:05 AM'],
  ])('%s shows as %s', (value, shown) => expect(formatClock(value)).toBe(shown));

  it.each([
    ['22:30', '00:15', 1.75],
    ['09:00', '09:50', 0.83],
    ['09:00', '09:00', null],
    ['9:00', '10:30', 1.5],
    ['25:00', '10:00', null],
    ['', '10:00', null],
  ])('start %s, end %s fills %s hours', (start, end, hours) => expect(hoursFromTimes(start, end)).toBe(hours));
});

describe('goals', () => {
  it.each([
    ['max goal exceeded', { goal_hours: 40, goal_type: 'max' as const }, 45, 100, { width: 100, color: 'red', text: '45 / 40 (max)' }],
    ['max goal under', { goal_hours: 40, goal_type: 'max' as const }, 10, 25, { width: 25, color: 'yellow', text: '10 / 40 (max)' }],
    ['min goal met', { goal_hours: 300, goal_type: 'min' as const }, 312.5, 100, { width: 100, color: 'green', text: '312.5 / 300 (min)' }],
    [
      'min goal on the way',
      { goal_hours: 300, goal_type: 'min' as const },
      100,
      33,
      { width: 33, color: 'brand', text: '100 / 300 (min)' },
    ],
    ['plain target: percent, no bar', { goal_hours: 50, goal_type: null }, 5, 10, null],
    ['no goal', { goal_hours: null, goal_type: null }, 5, null, null],
    ['goal of 0', { goal_hours: 0, goal_type: 'min' as const }, 5, null, null],
  ])('%s', (_name, category, logged, percent, bar) => {
    const progress = progressOf(category, logged);
    expect(progress.percent).toBe(percent);
    expect(progress.bar).toEqual(bar);
  });

  it('sums a period over its buckets', () => {
    const profile = {
      totals: {
        this_week: {
          perBucket: [
            { bucket: 'direct', logged: 1.25 },
            { bucket: 'other', logged: 0.5 },
          ],
          perCategory: [],
        },
      },
    } as unknown as HoursProfile;
    expect(periodTotal(profile, 'this_week')).toBe(1.75);
    expect(periodTotal(undefined, 'all_time')).toBe(0);
  });
});

describe('dates are the clinician calendar day', () => {
  it('takes today from the local clock, not from UTC', () => {
    // 20:30 on 15 March in Los Angeles is already 16 March in UTC.
    const evening = new Date('2026-03-16T03:30:00Z');
    expect(evening.toISOString().slice(0, 10)).toBe('2026-03-16');
    expect(localToday(evening)).toBe('2026-03-15');
  });

  it.each([
    ['within a month', '2026-02-20', 14, '2026-02-06', '2026-02-19', ['2026-02']],
    ['across a month boundary', '2026-03-05', 14, '2026-02-19', '2026-03-04', ['2026-02', '2026-03']],
    ['across a year boundary', '2026-01-03', 5, '2025-12-29', '2026-01-02', ['2025-12', '2026-01']],
    ['across the spring clock change', '2026-03-10', 4, '2026-03-06', '2026-03-09', ['2026-03']],
    ['across the autumn clock change', '2026-11-03', 4, '2026-10-30', '2026-11-02', ['2026-10', '2026-11']],
    ['a leap day', '2028-03-01', 2, '2028-02-28', '2028-02-29', ['2028-02']],
  ])('catch-up %s', (_name, today, days, first, last, months) => {
    const list = catchUpDays(today, days);
    expect(list).toHaveLength(days);
    expect(new Set(list).size).toBe(days);
    expect(list[0]).toBe(first);
    expect(list.at(-1)).toBe(last);
    expect(monthsOf(list)).toEqual(months);
  });

  it('keeps the days without hours', () => {
    const days = catchUpDays('2026-03-03', 4);
    expect(
      gapDays(days, [
        { date: '2026-02-28', hours: 2 },
        { date: '2026-03-02', hours: 0 },
      ]),
    ).toEqual(['2026-02-27', '2026-03-01', '2026-03-02']);
  });
});

describe('import reconciliation', () => {
  const row = (category_id: number | null, hours: number, included = true) => ({
    source_category: 'x',
    source_total: 0,
    already_logged: 0,
    suggested_category_id: category_id,
    delta: hours,
    category_id,
    hours,
    included,
  });
  it('sends only mapped, ticked rows that add hours', () => {
    expect(reconcileRows([row(1, 20), row(2, 0), row(null, 5), row(3, 4, false), row(4, 1.5)])).toEqual([
      { category_id: 1, hours: 20 },
      { category_id: 4, hours: 1.5 },
    ]);
  });
});

describe('one-click log after a signed note', () => {
  const category = (id: number, bucket: HoursCategory['bucket'], sort_order = id): HoursCategory => ({
    id,
    name: `C${id}`,
    bucket,
    goal_hours: null,
    goal_type: null,
    rollup: false,
    sort_order,
  });
  const categories = [category(1, 'other'), category(2, 'direct'), category(3, 'relational')];

  it.each([
    ['an individual session', { relational: false, minutes: 50 }, 2, 0.83],
    ['a couple', { relational: true, minutes: 90 }, 3, 1.5],
    ['no minutes', { relational: false, minutes: null }, 2, 1],
  ])('%s', (_name, session, categoryId, hours) => {
    const entry = sessionEntry(categories, { clientId: 4, sessionId: 9, date: '2026-03-16', ...session }, '2026-03-17');
    expect(entry).toEqual({
      entry_date: '2026-03-16',
      category_id: categoryId,
      hours,
      title: 'Auto-logged from signed session',
      source: 'session_auto',
      source_ref: 'session-day-4-2026-03-16',
    });
  });

  it('falls back to the session id, and to the first category', () => {
    const entry = sessionEntry(
      [category(7, 'training')],
      { clientId: null, sessionId: 9, date: null, minutes: 60, relational: true },
      '2026-03-17',
    );
    expect(entry).toMatchObject({ category_id: 7, entry_date: '2026-03-17', source_ref: 'session-9', hours: 1 });
    expect(sessionEntry([], { clientId: 1, sessionId: 1, date: null, minutes: 1, relational: false }, '2026-03-17')).toBeNull();
  });
});

it('builds share links on the public web origin', () => {
  expect(shareUrl('https://app.example.test', 'abc_-1')).toBe('https://app.example.test/hours-share/abc_-1');
});

describe('a phone call', () => {
  it.each([
    [14, 15, { counts: false, hours: '0.23' }],
    [15, 15, { counts: true, hours: '0.25' }],
    [14.6, 15, { counts: true, hours: '0.25' }],
    [90, 15, { counts: true, hours: '1.5' }],
  ])('%d minutes with a %d-minute minimum', (minutes, threshold, verdict) => {
    expect(callVerdict(minutes, threshold)).toEqual(verdict);
  });
});

describe('sites', () => {
  const sites: HoursSite[] = [
    { id: 1, name: 'Riverside Clinic', color: 'teal', start_date: null },
    { id: 2, name: 'Lincoln High', color: 'indigo', start_date: '2026-01-05' },
  ];
  it.each([
    ['', null, { kind: 'none' }],
    ['   ', null, { kind: 'none' }],
    ['riverside clinic', null, { kind: 'existing', id: 1 }],
    ['  LINCOLN HIGH ', null, { kind: 'existing', id: 2 }],
    // The entry's own site, archived since, is kept when its name is.
    ['Old Placement', { id: 7, name: 'old placement' }, { kind: 'existing', id: 7 }],
    [' Harbor House ', null, { kind: 'new', name: 'Harbor House', color: 'rose' }],
  ] as const)('%j resolves to %j', (typed, own, expected) => {
    expect(resolveSite(typed, sites, own)).toEqual(expected);
  });

  it('rotates the eight colours by the number of sites', () => {
    const many = Array.from({ length: 8 }, (_, id) => ({ id, name: `Site ${id}`, color: 'teal' as const, start_date: null }));
    expect(resolveSite('Ninth', many)).toMatchObject({ color: 'teal' });
    expect(resolveSite('Second', many.slice(0, 1))).toMatchObject({ color: 'indigo' });
  });
});

describe('edit history', () => {
  const names = {
    categories: new Map([
      [1, 'Direct client contact'],
      [2, 'Group supervision'],
    ]),
    sites: new Map([[5, 'Clinic']]),
  };
  const date = (day: string) => `day ${day}`;
  const base = {
    entry_date: '2026-03-16',
    category_id: 1,
    site_id: null,
    hours: 1,
    title: 'Intake',
    note: '',
    provider: '',
    start_time: null,
    end_time: null,
  };

  it.each([
    ['nothing readable changed', { ...base }, []],
    [
      'category, site and hours',
      { ...base, category_id: 2, site_id: 5, hours: 1.5 },
      [
        { field: 'Category', before: 'Direct client contact', after: 'Group supervision' },
        { field: 'Site', before: '', after: 'Clinic' },
        { field: 'Hours', before: '1', after: '1.5' },
      ],
    ],
    [
      'date, times, and a category since deleted',
      { ...base, entry_date: '2026-03-15', category_id: 9, start_time: '22:30', end_time: '00:15' },
      [
        { field: 'Date', before: 'day 2026-03-16', after: 'day 2026-03-15' },
        { field: 'Category', before: 'Direct client contact', after: '(deleted)' },
        { field: 'Start', before: '', after: '10:30 PM' },
        { field: 'End', before: '', after: '12:15 AM' },
      ],
    ],
  ] as const)('%s', (_, after, expected) => {
    expect(historyChanges({ change_type: 'update', before: base, after }, names, date)).toEqual(expected);
  });

  it('lists no fields for a deletion', () => {
    expect(historyChanges({ change_type: 'delete', before: base, after: null }, names, date)).toEqual([]);
  });
});

describe('trainings', () => {
  it('keeps the training bucket, newest first, with the total', () => {
    const categories = [
      { id: 1, name: 'Direct', bucket: 'direct', goal_hours: null, goal_type: null, rollup: false, sort_order: 1 },
      { id: 6, name: 'CEs', bucket: 'training', goal_hours: null, goal_type: null, rollup: false, sort_order: 2 },
      { id: 7, name: 'Workshops', bucket: 'training', goal_hours: null, goal_type: null, rollup: false, sort_order: 3 },
    ] satisfies HoursCategory[];
    const entry = (id: number, category_id: number, entry_date: string, hours: number) =>
      ({
        id,
        category_id,
        entry_date,
        hours,
        title: '',
        note: '',
        provider: '',
        start_time: null,
        end_time: null,
        source: null,
        source_ref: null,
      }) satisfies HoursEntry;
    const { rows, total } = trainingsOf(
      [entry(1, 6, '2026-01-02', 3), entry(2, 1, '2026-02-01', 1), entry(3, 7, '2026-02-01', 1.25), entry(4, 6, '2026-02-01', 6)],
      categories,
    );
    expect(rows.map((row) => row.id)).toEqual([4, 3, 1]);
    expect(total).toBe(10.25);
    expect(trainingsOf([], categories)).toEqual({ rows: [], total: 0 });
  });
});
