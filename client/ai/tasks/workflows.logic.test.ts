import { describe, expect, it } from 'vitest';
import {
  actionConfigOf,
  actionSummary,
  activityAge,
  filterQuery,
  progressPercent,
  shownWorkflows,
  sourceLabel,
  statusText,
} from './workflows.logic';

describe('workflows', () => {
  it('the active filter shows only running and paused ones, whatever the service sends', () => {
    const list = [
      { id: 1, status: 'running' },
      { id: 2, status: 'completed' },
      { id: 3, status: 'paused' },
    ];
    expect(shownWorkflows(list, 'active').map((w) => w.id)).toEqual([1, 3]);
    expect(shownWorkflows(list, 'all')).toHaveLength(3);
    expect([filterQuery('active'), filterQuery('all'), filterQuery('completed')]).toEqual(['', '', '?status=completed']);
  });

  it.each([
    [[], 0],
    [
      [
        { step_number: 1, status: 'completed' },
        { step_number: 2, status: 'awaiting_approval' },
        { step_number: 3, status: 'pending' },
      ],
      33,
    ],
    [
      [
        { step_number: 1, status: 'completed' },
        { step_number: 2, status: 'completed' },
      ],
      100,
    ],
  ])('progress of %j is %i%', (steps, percent) => {
    expect(progressPercent(steps)).toBe(percent);
  });
});

describe('standing orders', () => {
  it('an order with no action options is sent as null and summarised as alert only', () => {
    expect(actionConfigOf({ createTask: false, draftOutreach: false, workflow: null })).toBeNull();
    expect(actionSummary(null)).toBe('Alert only');
  });

  it('names every set action after "Alert + "', () => {
    const config = actionConfigOf({ createTask: true, draftOutreach: true, workflow: 'quarterly_review' });
    expect(config).toEqual({ create_task: true, draft_outreach: true, start_workflow: 'quarterly_review' });
    expect(actionSummary(config)).toBe('Alert + create task + draft outreach + start workflow');
  });
});

describe('the activity feed', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    [30, 'just now'],
    [90, '2m ago'],
    [5400, '2h ago'],
    [86400 * 6.4, '6d ago'],
  ])('%i seconds old reads %s', (seconds, text) => {
    expect(activityAge(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });

  it('labels sources and statuses, and shows unknown sources as they are', () => {
    expect([sourceLabel('goal_run'), sourceLabel('cost_event'), sourceLabel('mystery')]).toEqual(['Standing order', 'AI call', 'mystery']);
    expect(statusText('awaiting_approval')).toBe('Awaiting approval');
  });
});
