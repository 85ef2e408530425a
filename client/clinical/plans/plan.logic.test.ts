import { describe, expect, it, vi } from 'vitest';
import { applyDraft, cardProgressLine, changeText, filterTemplates, normalizeStructure } from './plan.logic';
import type { PlanGoal } from './types';

const goal = (over: Partial<PlanGoal>): PlanGoal => ({
  id: 1,
  goal_text: 'Reduce depressive symptoms',
  target_metric: 'PHQ-9 below 5',
  linked_assessment_type: 'phq9',
  status: 'active',
  interventions: [],
  met_at: null,
  baseline_value: 20,
  current_value: 8,
  change: -12,
  progress_percent: 60,
  score_count: 3,
  progress_note: null,
  ...over,
});

describe('plan logic', () => {
  it('creates exactly one plan and posts a draft’s three goals in order when there is no plan', async () => {
    const calls: string[] = [];
    const api = {
      createPlan: vi.fn(async (summary: string) => (calls.push(`create:${summary}`), 41)),
      addGoal: vi.fn(
        async (planId: number, g: { goal_text: string; target_metric: string | null; linked_assessment_type: string | null }) =>
          calls.push(`goal:${planId}:${g.goal_text}:${g.target_metric}:${g.linked_assessment_type}`),
      ),
    };
    const draft = {
      summary: 'Low mood',
      source: 'ai',
      goals: [
        { goal_text: 'A', target_metric: 'PHQ-9 below 5', linked_assessment_type: 'phq9' as const },
        { goal_text: 'B', target_metric: '', linked_assessment_type: '' as const },
        { goal_text: 'C', target_metric: null, linked_assessment_type: null },
      ],
    };
    await applyDraft(draft, null, api);
    expect(calls).toEqual(['create:Low mood', 'goal:41:A:PHQ-9 below 5:phq9', 'goal:41:B:null:null', 'goal:41:C:null:null']);
    calls.length = 0;
    await applyDraft(draft, 7, api);
    expect(api.createPlan).toHaveBeenCalledTimes(1);
    expect(calls[0]).toBe('goal:7:A:PHQ-9 below 5:phq9');
  });

  it('stores a phase whose only goal is blank with no goals, and all three sections when none is ticked', () => {
    expect(
      normalizeStructure({
        phases: [
          { key: ' ', label: '', description: ' x ', goals: [{ text_placeholder: '  ', measure_placeholder: '', interventions: [' '] }] },
        ],
        required_sections: [],
      }),
    ).toEqual({
      phases: [{ key: 'phase_1', label: 'Phase 1', description: 'x', goals: [] }],
      required_sections: ['diversity', 'strengths', 'barriers'],
    });
  });

  it.each([
    [goal({}), 'Baseline 20 → now 8 → target PHQ-9 below 5'],
    [goal({ progress_percent: null, change: null, current_value: 20, progress_note: 'Not enough scores yet' }), null],
    [goal({ linked_assessment_type: '' }), null],
  ])('card line %#', (g, line) => expect(cardProgressLine(g)).toBe(line));

  it.each([
    [-12, '−12'],
    [4, '+4'],
    [0, '0'],
    [null, ''],
  ])('change %s reads %s', (change, text) => expect(changeText(change)).toBe(text));

  it('searches name, description and concern, case-insensitively', () => {
    const list = [
      { name: 'Grief work', description: '', presenting_concern: 'bereavement' },
      { name: 'Activation', description: 'Mood LIFT', presenting_concern: 'mdd' },
    ];
    expect(filterTemplates(list, 'lift').map((t) => t.name)).toEqual(['Activation']);
    expect(filterTemplates(list, 'Major').map((t) => t.name)).toEqual(['Activation']);
    expect(filterTemplates(list, 'BEREAV').map((t) => t.name)).toEqual(['Grief work']);
    expect(filterTemplates(list, '  ')).toHaveLength(2);
  });
});
