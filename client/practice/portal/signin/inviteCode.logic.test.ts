import { describe, expect, it } from 'vitest';
import { formatCode, isProspectInvite, isValidCode } from './inviteCode.logic';

describe('invite code typing', () => {
  it.each([
    ['nuvo nuvo ab12-cd34', 'NUVO-AB12-CD34', true],
    ['ab1', 'NUVO-AB1', false],
    ['NUVO-AB12-CD34-XYZ', 'NUVO-AB12-CD34', true],
    ['ab12cd3', 'NUVO-AB12-CD3', false],
    ['', '', false],
  ])('%j shows %j (valid: %s)', (typed, shown, valid) => {
    expect(formatCode(typed)).toBe(shown);
    expect(isValidCode(formatCode(typed))).toBe(valid);
  });

  it.each([
    ['a'.repeat(32), true],
    ['0123456789abcdef'.repeat(16), true],
    ['a'.repeat(31), false],
    ['a'.repeat(257), false],
    ['z'.repeat(40), false],
    [null, false],
  ])('prospect invite %j → %s', (value, expected) => expect(isProspectInvite(value)).toBe(expected));
});
