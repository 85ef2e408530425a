import { describe, expect, it } from 'vitest';
import { appendPlanLine, statusOf, withStatus, type Enrichment } from './enrich.logic';

describe('enrichment decisions', () => {
  const enrichment: Enrichment = {
    risk_flags: [{ id: 1, label: 'Self-harm', status: 'open' }],
    plan_suggestions: [
      { id: 2, suggestion: 'Review the safety plan.', status: 'open' },
      { id: 3, suggestion: 'Schedule the next session.' },
    ],
  };

  it('changes only the chosen item, and can be put back', () => {
    const accepted = withStatus(enrichment, 2, 'accepted');
    expect(statusOf(accepted, 2)).toBe('accepted');
    expect(accepted.risk_flags).toBe(enrichment.risk_flags);
    expect(statusOf(accepted, 3)).toBe('open');
    expect(withStatus(accepted, 2, 'open')).toEqual(enrichment);
    expect(statusOf(enrichment, 99)).toBeUndefined();
  });

  it.each<[string, string, Record<string, string>, { key: string; text: string }]>([
    ['an empty plan gets the line', 'SOAP', { plan: '' }, { key: 'plan', text: 'Call Friday.' }],
    ['a written plan gets it on a new line', 'GIRP', { plan: 'Drink log.\n\n' }, { key: 'plan', text: 'Drink log.\nCall Friday.' }],
    [
      'DMH SIR keeps its plan under plan_homework',
      'DMH_SIR',
      { plan_homework: 'Letter.' },
      { key: 'plan_homework', text: 'Letter.\nCall Friday.' },
    ],
  ])('%s', (_name, format, sections, expected) => {
    expect(appendPlanLine(sections, format as never, ' Call Friday. ')).toEqual(expected);
  });
});
