import { describe, expect, it } from 'vitest';
import { caseIntelligenceOf, chartHeaderOf, riskWordOf } from './chartFacts.js';

describe('risk reading of a screening text', () => {
  it.each([
    [undefined, 'not_assessed', null],
    ['', 'not_assessed', null],
    ['   ', 'not_assessed', null],
    ['not assessed', 'not_assessed', null],
    ['Not screened.', 'not_assessed', null],
    ['Unknown', 'not_assessed', null],
    ['N/A', 'not_assessed', null],
    ['None', 'none', 'low'],
    ['Low', 'none', 'low'],
    ['Denies SI/HI; protective factors: family.', 'none', 'low'],
    ['Passive ideation, no plan.', 'watch', 'moderate'],
    ['Elevated risk: recent self-harm.', 'elevated', 'high'],
    ['Acute: plan and intent.', 'acute', 'high'],
  ])('%j reads %s', (screening, word, headerLevel) => {
    expect(riskWordOf(screening)).toBe(word);
    const header = chartHeaderOf({ risk_screening: screening }, []);
    expect(header.risk_level).toEqual(headerLevel ? { level: headerLevel } : null);
    expect((caseIntelligenceOf({ risk_screening: screening }, []).status as { risk_level: string }).risk_level).toBe(
      word,
    );
  });
});
