import { describe, expect, it } from 'vitest';
import { actionLabel, codingLine, groupByKind, kindTitle } from './proposals.logic';

describe('kind titles', () => {
  it.each([
    ['post_session', 'After your session'],
    ['no_show_followup', 'No-shows to re-engage'],
    ['cosign_backlog', 'Notes to co-sign'],
    ['study_cadence', 'Exam prep'],
    ['billing_cleanup_weekly', 'Billing Cleanup Weekly'],
    ['assistant_work', 'Assistant Work'],
  ])('%s is titled "%s"', (kind, title) => {
    expect(kindTitle(kind).text).toBe(title);
  });
});

describe('grouping waiting work', () => {
  it('keeps proposed ones only, puts a proposal without a kind under assistant work, and keeps arrival order', () => {
    const groups = groupByKind([
      { id: 'a', kind: 'overdue_assessment', status: 'proposed' },
      { id: 'b', kind: null },
      { id: 'c', kind: 'overdue_assessment', status: 'proposed' },
      { id: 'd', kind: 'hours_gap', status: 'done' },
      { id: 'e', kind: '  ', status: 'proposed' },
    ]);
    expect(groups.map((g) => [g.kind, g.proposals.map((p) => p.id)])).toEqual([
      ['overdue_assessment', ['a', 'c']],
      ['assistant_work', ['b', 'e']],
    ]);
  });
});

describe('labels', () => {
  it.each([
    [{ type: 'send_message', label: 'Text Dana' }, 'Text Dana'],
    [{ type: 'send_message', label: '' }, 'send message'],
    [{}, 'Action'],
    [null, 'Action'],
  ])('an action %j reads "%s"', (action, text) => {
    expect(actionLabel(action).text).toBe(text);
  });

  it.each([
    ['90837', ['F41.1', 'F32.1'], 'CPT 90837 · F41.1, F32.1'],
    ['90834', [], 'CPT 90834'],
    ['', [], null],
  ])('coding %s %j reads %s', (cpt, codes, line) => {
    expect(codingLine(cpt, codes)).toBe(line);
  });
});
