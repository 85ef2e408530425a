import { describe, expect, it } from 'vitest';
import {
  draftCount,
  firstPace,
  focusChips,
  furthestGoals,
  hoursGlance,
  hoursThisWeek,
  noteCounters,
  shortenBrief,
  submissionDue,
  type UnsignedSession,
} from './roles.logic';

const note = (id: number, extra: Partial<UnsignedSession> = {}): UnsignedSession => ({ id, patient_id: 1, ...extra });

describe('associate note counters', () => {
  it('prefers the summary and keeps its unknowns unknown', () => {
    expect(
      noteCounters({ drafts: 1, unsigned: 4, clinician_review: 0, risk_check: 2, copied_to_ehr: 1, documentation_score: null }, []),
    ).toEqual({
      drafts: 1,
      unsigned: 4,
      review: 0,
      riskCheck: 2,
      copied: 1,
      documentationScore: null,
    });
  });

  it('counts from the unsigned notes without a summary', () => {
    const notes = [
      note(1, { subjective: 'Reports better sleep' }),
      note(2, { trainee_status: 'Ready for supervision' }),
      note(3, { risk_checked: true, copied_to_ehr: true }),
    ];
    expect(noteCounters(null, notes)).toMatchObject({ drafts: 1, unsigned: 3, review: 1, riskCheck: 2, copied: 1 });
  });

  it('is unknown when neither loaded', () => {
    expect(noteCounters(null, null).unsigned).toBeNull();
  });

  it('maps focus names to pages, keeping those without one as plain chips', () => {
    expect(focusChips(['Notes', 'Reports', 7])).toEqual([
      { name: 'Notes', path: '/workspace' },
      { name: 'Reports', path: null },
    ]);
  });
});

describe('trainee tiles', () => {
  it.each([
    [[{ logged: 1.5 }, { logged: 2 }], '3.5'],
    [[{ logged: 1.25 }, { logged: 1.75 }], '3'],
    [[{ logged: 1.25 }, { logged: 1.5 }], '2.75'],
    [[{ logged: 1000 }, { logged: 0.5 }], '1,000.5'],
    [[], '0'],
  ])('hours %j', (buckets, text) => expect(hoursThisWeek({ totals: { this_week: { perBucket: buckets } } })).toBe(text));

  it('has no hours figure when the log did not load', () => expect(hoursThisWeek(null)).toBeNull());

  it.each([
    [
      [
        { id: 1, days_until_due: 3 },
        { id: 2, days_until_due: 10 },
      ],
      { text: '3d', urgent: true },
    ],
    [[{ id: 1, days_until_due: -1 }], { text: 'Due', urgent: true }],
    [[{ id: 1, days_until_due: 0 }], { text: 'Due', urgent: true }],
    [[{ id: 1, days_until_due: 4 }], { text: '4d', urgent: false }],
    [[], null],
  ])('submission %j', (submissions, tile) => expect(submissionDue({ submissions })).toEqual(tile));

  it('counts drafts with one to three sections written', () => {
    const notes = [
      note(1),
      note(2, { subjective: 'a' }),
      note(3, { subjective: 'a', objective: 'b', assessment: 'c', plan: 'd' }),
      note(4, { data: 'x', signed_at: '2026-01-01' }),
    ];
    expect(draftCount(notes)).toBe(1);
  });

  it('picks the three goals furthest from done', () => {
    const perCategory = [
      { id: 1, name: 'Direct', goal_type: 'min', goal_hours: 100, logged: 90 },
      { id: 2, name: 'Relational', goal_type: 'min', goal_hours: 50, logged: 5 },
      { id: 3, name: 'Supervision', goal_type: 'min', goal_hours: 10, logged: 12 },
      { id: 4, name: 'Other', goal_type: 'max', goal_hours: 10, logged: 0 },
      { id: 5, name: 'Training', goal_type: 'min', goal_hours: 20, logged: 10 },
    ];
    expect(furthestGoals({ totals: { all_time: { perCategory } } }).map((g) => [g.name, g.percent])).toEqual([
      ['Relational', 10],
      ['Training', 50],
      ['Direct', 90],
    ]);
  });
});

describe('hours card figures', () => {
  const goal = (id: number, name: string, goal_hours: number, logged: number | undefined, goal_type = 'min') => ({
    id,
    name,
    goal_type,
    goal_hours,
    logged,
  });
  const profile = {
    totals: {
      this_week: { perBucket: [{ logged: 2.5 }, { logged: 1 }] },
      this_month: { perBucket: [{ logged: 10.25 }, { logged: 2 }] },
      all_time: {
        perBucket: [{ logged: 400 }, { logged: 12 }],
        perCategory: [goal(1, 'Direct', 500, 350), goal(2, 'Relational', 500, 12), goal(3, 'Other', 10, 0, 'max')],
      },
      entry_count: 40,
    },
    submissions: [
      { id: 1, label: 'Practicum', days_until_due: 2, urgency: 'soon' },
      { id: 2, label: 'Site log', days_until_due: -4, urgency: 'overdue' },
      { id: 3, label: 'Quarterly', days_until_due: 40, urgency: 'later' },
    ],
  };

  it('sums each period, names the minimum goal furthest behind and lists submissions coming due', () => {
    expect(hoursGlance(profile)).toEqual({
      week: '3.5',
      month: '12.25',
      allTime: '412',
      lowest: { name: 'Relational', percent: 2 },
      due: [
        { id: 1, label: 'Practicum', text: 'due in 2d', overdue: false },
        { id: 2, label: 'Site log', text: '4d overdue', overdue: true },
      ],
    });
  });

  it.each<[string, Parameters<typeof hoursGlance>[0], Partial<ReturnType<typeof hoursGlance>> | null]>([
    ['no profile', null, null],
    ['a log without entries', { totals: { entry_count: 0, this_week: { perBucket: [] } } }, null],
    [
      'periods the profile leaves out',
      { totals: { this_week: { perBucket: [{ logged: 1 }] } } },
      { week: '1', month: null, allTime: null },
    ],
    [
      'a goal whose hours are unknown',
      { totals: { all_time: { perCategory: [goal(1, 'Direct', 500, 1), goal(2, 'Relational', 500, undefined)] } } },
      { lowest: { name: 'Relational', percent: null } },
    ],
    [
      'a goal just short of done',
      { totals: { all_time: { perCategory: [goal(1, 'Direct', 500, 499)] } } },
      { lowest: { name: 'Direct', percent: 99 } },
    ],
    ['only maximum goals', { totals: { all_time: { perCategory: [goal(1, 'Other', 10, 2, 'max')] } } }, { lowest: null }],
    [
      'a submission due without a day',
      { submissions: [{ id: 5, label: ' ', urgency: 'soon', days_until_due: null }] },
      { due: [{ id: 5, label: 'Submission', text: null, overdue: false }] },
    ],
  ])('%s', (_, given, expected) => {
    const glance = hoursGlance(given);
    if (expected === null) expect(glance).toBeNull();
    else expect(glance).toMatchObject(expected);
  });
});

describe('brief shortening', () => {
  it('strips markup to one line', () => {
    const markdown = '## This week\n\n- **3** sessions [documented](/x).\n> Keep `going`\n```\ncode\n```\n1. Done';
    expect(shortenBrief(markdown)).toBe('3 sessions documented. Keep going Done');
  });

  it('cuts a long text at a sentence end past 120 characters', () => {
    const first = `${'a'.repeat(150)}. `;
    const text = `${first}${'b '.repeat(100)}`;
    expect(shortenBrief(text)).toBe(`${'a'.repeat(150)}.`);
  });

  it('cuts at a word with "..." when no sentence ends late enough', () => {
    const text = `Short. ${'word '.repeat(80)}`;
    const result = shortenBrief(text);
    expect(result.endsWith('word...')).toBe(true);
    expect(result.length).toBeLessThanOrEqual(283);
  });
});

describe('the first pace insight on the hours card', () => {
  const goals = [
    { id: 1, name: 'Direct', goal_type: 'min', goal_hours: 300, logged: 120 },
    { id: 2, name: 'Paperwork', goal_type: 'max', goal_hours: 100, logged: 20 },
  ];
  const withInsights = (insights: unknown) =>
    ({ totals: { all_time: { perCategory: goals } }, categories: goals, insights }) as Parameters<typeof firstPace>[0];
  const projection = { category_id: 1, projected_finish: '2026-09-01', per_day: 1.333 };

  it.each([
    [
      'behind first',
      [{ kind: 'behind', ...projection }, { kind: 'met' }],
      { state: 'behind', name: 'Direct', finish: '2026-09-01', perDay: '1.33' },
    ],
    ['behind without figures stays behind', [{ kind: 'behind', category_id: 1 }], { state: 'behind', finish: null, perDay: null }],
    [
      'on track',
      [{ kind: 'on_track', ...projection, category_name: 'Direct client contact' }],
      { state: 'on_track', name: 'Direct client contact' },
    ],
    ['projected without a target', [{ kind: 'projected', ...projection }], { state: 'projected', finish: '2026-09-01' }],
    ['every goal met', [{ kind: 'met', category_id: 1 }], { state: 'met' }],
    [
      'pace the service could not tell',
      [{ kind: 'pace_unknown', category_id: 1, projected_finish: null, per_day: null }],
      { state: 'unknown', name: 'Direct' },
    ],
    ['on track with no finish day', [{ kind: 'on_track', category_id: 1, projected_finish: null, per_day: 2 }], { state: 'unknown' }],
    ['on track at no pace', [{ kind: 'on_track', ...projection, per_day: 0 }], { state: 'unknown' }],
    ['a kind this client does not know', [{ kind: 'ahead', ...projection }], { state: 'unknown' }],
    ['no insights sent', undefined, { state: 'unknown', name: null }],
    ['an empty list', [], { state: 'unknown' }],
  ])('%s', (_, insights, expected) => expect(firstPace(withInsights(insights))).toMatchObject(expected));

  it('has nothing to say without a goal to reach, or without the log', () => {
    const ceilingOnly = { totals: { all_time: { perCategory: [goals[1]!] } }, insights: [] };
    expect(firstPace(ceilingOnly)).toBeNull();
    expect(firstPace(null)).toBeNull();
  });
});
