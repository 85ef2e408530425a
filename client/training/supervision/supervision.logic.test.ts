import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { caseGroups, defaultGroup, isOverdue, pickerLabel, savePlan, TITLE_LIMIT, todayIn, withoutNoise } from './supervision.logic';
import type { ActionItem, SupervisionItem } from './types';

const item = (id: number, patient_id: number | null, status = 'open', title = `Q${id}`): SupervisionItem => ({
  id,
  title,
  details: '',
  patient_id,
  priority: 'normal',
  source: 'manual',
  status,
  created_at: '2026-05-01T10:00:00Z',
});
const action = (id: number, patient_id: number | null, status = 'open', due_at: string | null = null): ActionItem => ({
  id,
  text: `T${id}`,
  due_at,
  status,
  completed_at: null,
  patient_id,
});

describe('case groups', () => {
  const clients = [
    { id: 1, display_name: 'Rowan Pike' },
    { id: 2, display_name: '', client_id: 'C-0002' },
    { id: 3, display_name: 'Ada Lim' },
  ];

  it('keeps the general group last even with the most open work, others by open work then label', () => {
    const groups = caseGroups(
      clients,
      [item(1, null), item(2, null), item(3, null), item(4, 2), item(5, 1, 'discussed')],
      [action(1, 2), action(2, 1, 'done')],
      [],
    );
    expect(groups.map((g) => [g.label, g.openItems, g.openActions])).toEqual([
      ['C-0002', 1, 1],
      ['Ada Lim', 0, 0],
      ['Rowan Pike', 0, 0],
      ['General (no client)', 3, 0],
    ]);
    expect(defaultGroup(groups)).toBe('2');
    expect(pickerLabel(groups[0]!)).toBe('C-0002 (1 questions, 1 to-dos)');
    expect(pickerLabel(groups[1]!)).toBe('Ada Lim');
  });

  it.each([
    ['no client has open work: the first client', clients, [], '3'],
    ['no clients at all: general', [], [item(1, null)], 'general'],
  ])('defaults with %s', (_case, list, items, expected) => {
    expect(defaultGroup(caseGroups(list, items, [], []))).toBe(expected);
  });

  it('gives a group to a client that only the notebook names', () => {
    const groups = caseGroups([], [], [], [{ id: 1, feedback_text: 'x', created_at: '', patient_id: 9 }]);
    expect(groups[0]).toMatchObject({ key: '9', label: 'Client #9', hasHistory: true });
  });

  it('drops assistant replies that were queued as questions', () => {
    const noise = item(1, null, 'open', "Got it - I'll work on this in the background.");
    expect(withoutNoise([noise, item(2, null)]).map((i) => i.id)).toEqual([2]);
  });
});

describe('saving a notebook page', () => {
  const empty = { happened: '', questions: '', supervisorNotes: '', checked: [], todos: [] };

  it.each([
    ['nothing', empty, null],
    ['only spaces and an empty to-do', { ...empty, happened: '  ', todos: [{ text: ' ', due_at: null }] }, null],
    [
      'only a ticked item: a session, no item',
      { ...empty, checked: [7] },
      { item: null, session: { discussion_notes: '', discussed_item_ids: [7], action_items: [] } },
    ],
    [
      'questions only: an item titled by the first question',
      { ...empty, questions: '\n  When to refer out?\nSecond' },
      { item: { title: 'When to refer out?', details: 'Questions for supervision:\nWhen to refer out?\nSecond' }, session: null },
    ],
  ])('%s', (_case, form, expected) => {
    expect(savePlan(form)).toEqual(expected);
  });

  it('cuts a 200-character first line to a 140-character title, keeping the text whole in the details', () => {
    const line = 'a'.repeat(200);
    const plan = savePlan({ ...empty, happened: `${line}\nmore`, questions: 'Why?' });
    expect(plan?.item?.title).toHaveLength(TITLE_LIMIT);
    expect(plan?.item?.details).toBe(`What happened this week:\n${line}\nmore\n\nQuestions for supervision:\nWhy?`);
  });
});

describe('due and overdue on the clinician’s day', () => {
  it.each([
    ['due today, late evening', '2026-05-04', 'open', '2026-05-04', false],
    ['due yesterday', '2026-05-03', 'open', '2026-05-04', true],
    ['done and past due', '2026-05-01', 'done', '2026-05-04', false],
    ['no due day', null, 'open', '2026-05-04', false],
  ])('%s', (_case, due, status, today, overdue) => {
    expect(isOverdue(action(1, null, status, due), today)).toBe(overdue);
  });

  it('reads today in the clinician’s zone, not in UTC', () => {
    // 23:30 in Los Angeles is already the next day in UTC.
    const late = DateTime.fromISO('2026-05-05T06:30:00Z');
    expect(todayIn('America/Los_Angeles', late)).toBe('2026-05-04');
    expect(isOverdue(action(1, null, 'open', '2026-05-04'), todayIn('America/Los_Angeles', late))).toBe(false);
  });
});
