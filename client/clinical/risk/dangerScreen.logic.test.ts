import { describe, expect, it } from 'vitest';
import { readyToSubmit, remainingLine, type DangerAnswer } from './dangerScreen.logic';

const answers = (given: DangerAnswer[]) => [...given, ...Array<DangerAnswer>(11 - given.length).fill(undefined)];

describe('danger screen form', () => {
  it.each<[DangerAnswer[], string, boolean]>([
    [[], '11 questions remaining.', false],
    [Array(10).fill(0), '1 question remaining.', false],
    [Array(11).fill(null), 'All questions answered, ready to submit.', true],
    [[1, 0, null, 1, 0, null, 1, 0, null, 1, 0], 'All questions answered, ready to submit.', true],
  ])('%j', (given, line, ready) => {
    const all = answers(given);
    expect(remainingLine(all)).toBe(line);
    expect(readyToSubmit(all)).toBe(ready);
  });
});
