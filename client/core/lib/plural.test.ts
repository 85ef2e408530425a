import { describe, expect, it } from 'vitest';
import { countLabel, pluralWord } from './plural';

describe('plural', () => {
  it.each([
    [0, 'alerts'],
    [1, 'alert'],
    [2, 'alerts'],
    [-1, 'alerts'],
  ])('%i → %s', (n, word) => {
    expect(pluralWord(n, 'alert')).toBe(word);
  });

  it('takes an irregular plural and puts the count first', () => {
    expect(countLabel(3, 'child', 'children')).toBe('3 children');
    expect(countLabel(1, 'child', 'children')).toBe('1 child');
  });
});
