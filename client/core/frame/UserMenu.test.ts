import { describe, expect, it } from 'vitest';
import { initials } from './UserMenu';

describe('avatar initials', () => {
  it.each([
    ['Maya Chen', 'MC'],
    ['Sarah and Alex', 'SA'],
    ['Quinn', 'Q'],
    ['', '?'],
  ])('initials of %j are %s', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});
