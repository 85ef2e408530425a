import { describe, expect, it } from 'vitest';
import { dangerVerdict, suggestedLevel } from './rules.js';

const items = (count: number, ...yes: number[]) =>
  Array.from({ length: count }, (_v, i) => (yes.includes(i + 1) ? 1 : 0));

describe('risk suggestion from a screen', () => {
  it.each<['cssrs' | 'asq', (number | null)[], string | null]>([
    ['cssrs', items(6), 'low'],
    ['cssrs', items(6, 1), 'low'],
    ['cssrs', items(6, 2), 'low'],
    ['cssrs', items(6, 1, 2, 3), 'moderate'],
    ['cssrs', items(6, 3), 'moderate'],
    ['cssrs', items(6, 4), 'high'],
    ['cssrs', items(6, 1, 5), 'high'],
    ['cssrs', items(6, 6), 'high'],
    ['cssrs', [null, null, null, null, null, null], null],
    ['cssrs', [null, 0, 0, 1, null, null], 'high'],
    ['asq', items(5), 'low'],
    ['asq', items(5, 1, 2), 'low'],
    ['asq', items(5, 3), 'moderate'],
    ['asq', items(5, 4), 'high'],
    ['asq', items(5, 5), 'high'],
  ])('%s %j suggests %s', (instrument, answers, level) => {
    expect(suggestedLevel(instrument, answers)).toBe(level);
  });
});

describe('danger screen verdict', () => {
  const answers = (...values: (0 | 1 | null)[]) => values;
  it.each<[string, (0 | 1 | null)[], boolean]>([
    ['all No', answers(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), false],
    ['all unsure', answers(null, null, null, null, null, null, null, null, null, null, null), false],
    ['Yes to question 3 only', answers(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), true],
    ['three of the other eight', answers(0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0), false],
    ['four of the other eight', answers(0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0), true],
    ['four of the other eight, first three unsure', answers(null, null, null, 0, 0, 0, 0, 1, 1, 1, 1), true],
  ])('%s', (_name, given, high) => {
    expect(dangerVerdict(given).highDanger).toBe(high);
  });

  it('says unanswered questions may hide danger', () => {
    expect(dangerVerdict(answers(null, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)).reason).toMatch(/1 question was not answered/);
  });
});
