import { describe, expect, it } from 'vitest';
import { paceInsights } from './pace.js';
import { siteTotals, type Site } from './sites.js';
import { type Category } from './store.js';

const goal = (id: number, goal_hours: number | null, goal_type: Category['goal_type'], rollup = false): Category => ({
  id,
  name: `Goal ${id}`,
  bucket: id === 9 ? 'relational' : 'direct',
  goal_hours,
  goal_type,
  rollup,
  sort_order: id,
});

/** `hours` on each of `days` consecutive days ending `last`. */
function daily(category_id: number, hours: number, last: string, days: number) {
  const end = Date.parse(`${last}T00:00:00Z`);
  return Array.from({ length: days }, (_, back) => ({
    entry_date: new Date(end - back * 86_400_000).toISOString().slice(0, 10),
    category_id,
    hours,
  }));
}

describe('pace projection', () => {
  const direct = goal(1, 100, 'min');
  it.each([
    {
      case: 'no entries at all',
      entries: [],
      today: '2026-03-16',
      target: null,
      expected: { kind: 'pace_unknown', projected_finish: null, per_day: null, remaining: 100 },
    },
    {
      case: 'one day of entries, today',
      entries: daily(1, 8, '2026-03-16', 1),
      today: '2026-03-16',
      target: null,
      expected: { kind: 'pace_unknown', projected_finish: null, per_day: null, remaining: 92 },
    },
    {
      case: 'one day of entries, long ago: no recent pace',
      entries: daily(1, 8, '2025-11-02', 1),
      today: '2026-03-16',
      target: '2026-12-31',
      expected: { kind: 'pace_unknown', projected_finish: null, per_day: null, remaining: 92 },
    },
    {
      case: 'goal already met',
      entries: daily(1, 5, '2026-03-16', 20),
      today: '2026-03-16',
      target: '2026-04-01',
      expected: { kind: 'met', projected_finish: null, per_day: null, remaining: 0 },
    },
    {
      // 28 days × 1 h = 28 h; 72 left at 1 h/day.
      case: 'steady pace over four weeks, across the end of February',
      entries: daily(1, 1, '2026-03-16', 28),
      today: '2026-03-16',
      target: null,
      expected: { kind: 'projected', projected_finish: '2026-05-27', per_day: 1, remaining: 72 },
    },
    {
      // 10 days × 2 h = 20 h over a 10-day-old log; 80 left at 2 h/day = 40 days, over the
      // spring-forward night of 2026-03-08 without losing or gaining a day.
      case: 'a young log counts its own length, across a daylight-saving change',
      entries: daily(1, 2, '2026-02-27', 10),
      today: '2026-02-27',
      target: '2026-04-30',
      expected: { kind: 'on_track', projected_finish: '2026-04-08', per_day: 2, remaining: 80 },
    },
    {
      case: 'behind a target date',
      entries: daily(1, 1, '2026-03-16', 28),
      today: '2026-03-16',
      target: '2026-05-01',
      expected: { kind: 'behind', projected_finish: '2026-05-27', per_day: 1, remaining: 72 },
    },
    {
      case: 'entries after today are not a pace',
      entries: [...daily(1, 1, '2026-03-16', 28), ...daily(1, 24, '2026-03-30', 5)],
      today: '2026-03-16',
      target: null,
      expected: { kind: 'projected', projected_finish: '2026-05-27', per_day: 1, remaining: 72 },
    },
    {
      // Year end: 60 left at 0.5 h/day = 120 days from 2026-12-20.
      case: 'finish in the next year',
      entries: daily(1, 0.5, '2026-12-20', 80),
      today: '2026-12-20',
      target: null,
      expected: { kind: 'projected', projected_finish: '2027-04-19', per_day: 0.5, remaining: 60 },
    },
  ])('$case', ({ entries, today, target, expected }) => {
    const [insight] = paceInsights([direct], entries, today, target);
    expect(insight).toMatchObject({ category_id: 1, ...expected });
  });

  it('projects minimums and plain targets, never a maximum, and puts what needs attention first', () => {
    const categories = [
      goal(1, 100, 'min'),
      goal(2, 50, null),
      goal(3, 40, 'max'),
      goal(4, null, null),
      goal(9, 10, 'min', true),
    ];
    const entries = [
      ...daily(1, 1, '2026-03-16', 28),
      ...daily(3, 2, '2026-03-16', 28),
      { entry_date: '2026-03-10', category_id: 9, hours: 1 },
    ];
    const insights = paceInsights(categories, entries, '2026-03-16', '2026-04-01');
    expect(insights.map((insight) => [insight.category_id, insight.kind])).toEqual([
      [1, 'behind'],
      [9, 'behind'],
      [2, 'pace_unknown'],
    ]);
  });
});

describe('totals per site', () => {
  const sites: Site[] = [
    { id: 1, name: 'Clinic', color: 'teal', start_date: '2026-02-01' },
    { id: 2, name: 'School', color: 'indigo', start_date: null },
    { id: 3, name: 'New placement', color: 'rose', start_date: '2026-04-01' },
  ];
  it.each([
    {
      case: 'no entries',
      entries: [],
      expected: [
        [1, 0, 0],
        [2, 0, 0],
        [3, 0, 0],
      ],
    },
    {
      case: 'hours from the start date on count; earlier ones are set apart',
      entries: [
        { entry_date: '2026-01-31', hours: 2, site_id: 1 },
        { entry_date: '2026-02-01', hours: 1.25, site_id: 1 },
        { entry_date: '2026-03-02', hours: 1, site_id: 1 },
        { entry_date: '2025-06-01', hours: 3, site_id: 2 },
        { entry_date: '2026-03-31', hours: 1, site_id: 3 },
      ],
      expected: [
        [1, 2.25, 2],
        [2, 3, 0],
        [3, 0, 1],
      ],
    },
    {
      case: 'entries without a site, or of an archived one, are in no site',
      entries: [
        { entry_date: '2026-03-02', hours: 1, site_id: null },
        { entry_date: '2026-03-02', hours: 1, site_id: 99 },
        { entry_date: '2026-03-02', hours: 0.1, site_id: 2 },
        { entry_date: '2026-03-03', hours: 0.2, site_id: 2 },
      ],
      expected: [
        [1, 0, 0],
        [2, 0.3, 0],
        [3, 0, 0],
      ],
    },
  ])('$case', ({ entries, expected }) => {
    expect(siteTotals(sites, entries).map((t) => [t.site_id, t.logged, t.before_start])).toEqual(expected);
  });
});
