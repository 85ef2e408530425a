import { describe, expect, it } from 'vitest';
import { payerSuggestions, searchesPayers } from './booking.logic';

describe('payer suggestions', () => {
  it('puts the profile’s plans first and drops names that differ only in spelling', () => {
    const list = payerSuggestions(['United Healthcare', 'Cigna ', 'Local Plan']);
    expect(list.slice(0, 3)).toEqual(['United Healthcare', 'Cigna', 'Local Plan']);
    expect(list.filter((n) => n.toLowerCase().replace(/[^a-z]/g, '') === 'unitedhealthcare')).toHaveLength(1);
    expect(list.slice(-2)).toEqual(['Self-pay', "I don't know yet"]);
  });

  it.each([
    ['a', false],
    ['ae', true],
    ['self pay', false],
    ["I don't know", false],
    ['Cigna', true],
  ])('%j asks the payer search: %s', (text, expected) => expect(searchesPayers(text)).toBe(expected));
});
