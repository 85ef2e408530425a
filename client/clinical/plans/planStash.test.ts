import { afterEach, describe, expect, it } from 'vitest';
import { PLAN_STASH_TTL_MS, planStashKey, readPlanStash } from './planStash';

const key = planStashKey(7, 12);
const now = 1_800_000_000_000;
const store = (ts: number, data: unknown) => localStorage.setItem(key, JSON.stringify({ ts, data }));

afterEach(() => localStorage.clear());

describe('plan stash', () => {
  it.each([
    [
      'an unsaved goal',
      now - 1000,
      { draft: null, goalForm: { goal_text: 'Sleep better', target_metric: '', linked_assessment_type: '' } },
      true,
    ],
    ['an unsaved draft', now - 1000, { draft: { summary: '', goals: [], source: 'ai' }, goalForm: null }, true],
    [
      'an empty goal form',
      now - 1000,
      { draft: null, goalForm: { goal_text: '  ', target_metric: 'x', linked_assessment_type: '' } },
      false,
    ],
    [
      'edits older than two days',
      now - PLAN_STASH_TTL_MS - 1,
      { draft: null, goalForm: { goal_text: 'Sleep', target_metric: '', linked_assessment_type: '' } },
      false,
    ],
  ])('offers back %s: %s', (_name, ts, data, offered) => {
    store(ts, data);
    expect(readPlanStash(key, now) !== null).toBe(offered);
    // What is not offered is deleted, so it is not offered later either.
    expect(localStorage.getItem(key) !== null).toBe(offered);
  });

  it('keeps each clinician’s stash apart', () => {
    expect(planStashKey(7, 12)).toBe('nuvo_stash:7:treatment-plan:12');
    expect(planStashKey(null, 12)).toBe('nuvo_stash:anon:treatment-plan:12');
  });
});
