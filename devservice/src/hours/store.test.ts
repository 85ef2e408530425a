import { describe, expect, it } from 'vitest';
import { parseImport } from './importParse.js';
import { csvCell } from './reports.js';
import { periodStarts } from './periods.js';
import { totalsOf, type Category } from './store.js';

const category = (id: number, bucket: Category['bucket'], rollup = false): Category => ({
  id,
  name: `Category ${id}`,
  bucket,
  goal_hours: null,
  goal_type: null,
  rollup,
  sort_order: id,
});

describe('hours totals', () => {
  const categories = [
    category(1, 'direct'),
    category(2, 'direct'),
    category(3, 'direct', true),
    category(4, 'training'),
  ];
  const entries = [
    { entry_date: '2026-03-16', category_id: 1, hours: 1.5 }, // Monday, today
    { entry_date: '2026-03-15', category_id: 2, hours: 2 }, // Sunday: last week
    { entry_date: '2026-03-01', category_id: 4, hours: 3 },
    { entry_date: '2026-01-10', category_id: 1, hours: 0.25 },
    { entry_date: '2025-12-31', category_id: 2, hours: 1 },
    { entry_date: '2026-03-17', category_id: 1, hours: 4 }, // tomorrow: all time only
  ];
  const totals = totalsOf(categories, entries, '2026-03-16');

  it.each([
    ['this_day', { 1: 1.5, 2: 0, 3: 1.5, 4: 0 }, 1.5],
    ['this_week', { 1: 1.5, 2: 0, 3: 1.5, 4: 0 }, 1.5],
    ['this_month', { 1: 1.5, 2: 2, 3: 3.5, 4: 3 }, 3.5],
    ['this_year', { 1: 1.75, 2: 2, 3: 3.75, 4: 3 }, 3.75],
    ['all_time', { 1: 5.75, 2: 3, 3: 8.75, 4: 3 }, 8.75],
  ] as const)(
    '%s: per category (a roll-up counts its whole bucket) and the direct bucket',
    (period, perCategory, direct) => {
      const found = Object.fromEntries(totals[period].perCategory.map((row) => [row.id, row.logged]));
      expect(found).toEqual(perCategory);
      expect(totals[period].perBucket.find((row) => row.bucket === 'direct')?.logged).toBe(direct);
    },
  );

  it.each([
    ['2026-03-16', '2026-03-16'],
    ['2026-03-22', '2026-03-16'],
    ['2026-03-01', '2026-02-23'],
    ['2026-01-01', '2025-12-29'],
  ])('the week of %s starts on Monday %s', (today, monday) => {
    expect(periodStarts(today).this_week).toBe(monday);
  });

  it.each([
    ['=SUM(A1)', "'=SUM(A1)"],
    ['-2', "'-2"],
    ['a, b', '"a, b"'],
    ['say "hi"', '"say ""hi"""'],
    ['plain', 'plain'],
    [null, ''],
  ])('a CSV cell %j is written %j', (value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });
});

describe('import parsing', () => {
  const categories = [
    { ...category(1, 'direct'), name: 'Direct client contact' },
    { ...category(2, 'relational'), name: 'Couples and families' },
  ];

  it('reads a dated log, matching categories and listing rows it cannot read', () => {
    const text = [
      'Date,Category,Hours,Activity',
      '3/2/2026,Direct client contact,1.5,Individual session',
      '2026-03-03,couples and families,1,Family session',
      '2026-03-04,Psych testing,2,Testing battery',
      'yesterday,Direct client contact,1,Session',
      '2026-03-05,Direct client contact,25,Marathon',
      '2026-02-30,Direct client contact,1,Bad day',
    ].join('\n');
    const result = parseImport(text, categories, new Map(), '2026-03-16');
    expect(result.mode).toBe('log');
    if (result.mode !== 'log') return;
    expect(
      result.rows.map((row) => [
        row.entry_date,
        row.hours,
        row.suggested_category_id,
        row.suggested_category_name,
        row.title,
      ]),
    ).toEqual([
      ['2026-03-02', 1.5, 1, 'Direct client contact', 'Individual session'],
      ['2026-03-03', 1, 2, 'couples and families', 'Family session'],
      ['2026-03-04', 2, null, 'Psych testing', 'Testing battery'],
    ]);
    expect(result.skipped.map((row) => [row.line, row.reason])).toEqual([
      [5, 'No readable date.'],
      [6, 'No hours between 0 and 24.'],
      [7, 'No readable date.'],
    ]);
  });

  it('reconciles a totals summary: only what is missing is proposed', () => {
    const text = [
      'Totals as of 2026-03-01',
      'Category\tTotal',
      'Direct client contact\t120',
      'Couples and families\t40',
      'Advocacy\t5',
    ].join('\n');
    // The first line is a title without the table's columns: the header is the line after it.
    const result = parseImport(
      text,
      categories,
      new Map([
        [1, 100],
        [2, 40],
      ]),
      '2026-03-16',
    );
    expect(result).toEqual({
      mode: 'summary',
      as_of_date: '2026-03-01',
      rows: [
        {
          source_category: 'Direct client contact',
          source_total: 120,
          already_logged: 100,
          suggested_category_id: 1,
          delta: 20,
        },
        {
          source_category: 'Couples and families',
          source_total: 40,
          already_logged: 40,
          suggested_category_id: 2,
          delta: 0,
        },
        { source_category: 'Advocacy', source_total: 5, already_logged: 0, suggested_category_id: null, delta: 5 },
      ],
    });
  });
});
