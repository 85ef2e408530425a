import { describe, expect, it } from 'vitest';
import { applyDiscount, cardFeeGrossUp, formatUsd, parseDollars, splitInstallments, sumLines } from './money.js';

// The same table as client/core/lib/money.test.ts: both sides must read an amount alike.
const PARSE: [unknown, number | null][] = [
  ['19.99', 1999],
  [19.99, 1999],
  ['0.1', 10],
  ['.5', 50],
  ['$1,234.50', 123450],
  ['  7 ', 700],
  [100, 10000],
  ['12.345', null],
  ['1e3', null],
  [1e21, null],
  [0.1 + 0.2, null],
  ['-5', null],
  [-5, null],
  ['', null],
  ['.', null],
  ['1,23', null],
  ['abc', null],
  [null, null],
  ['10000000.01', null],
];

describe('money', () => {
  it.each(PARSE)('reads %j as %j cents', (input, cents) => {
    expect(parseDollars(input)).toBe(cents);
  });

  it.each([
    [10000, 10330, 330],
    [1, 32, 31],
    [15000, 15479, 479],
    [0, 0, 0],
  ])('grosses %i cents up to %i (fee %i), rounding once', (amount, gross, fee) => {
    expect(cardFeeGrossUp(amount)).toEqual({ grossCents: gross, surchargeCents: fee });
  });

  it.each([
    [15000, 3000, 12000],
    [5000, 8000, 0],
    [5000, -100, 5000],
  ])('discounts %i by %i to %i', (amount, discount, owed) => {
    expect(applyDiscount(amount, discount)).toBe(owed);
  });

  it.each([
    [1000, 3, [334, 333, 333]],
    [100, 7, [15, 15, 14, 14, 14, 14, 14]],
    [99999, 36, null],
    [5, 1, [5]],
  ])('splits %i into %i installments that add up exactly', (total, count, expected) => {
    const parts = splitInstallments(total, count);
    expect(parts).toHaveLength(count);
    expect(parts.reduce((a, b) => a + b, 0)).toBe(total);
    expect(Math.max(...parts) - Math.min(...parts)).toBeLessThanOrEqual(1);
    if (expected) expect(parts).toEqual(expected);
  });

  it('totals lines as units times unit amount, a missing unit count being one', () => {
    expect(
      sumLines([
        { units: 2, unitCents: 1999 },
        { units: 0, unitCents: 500 },
      ]),
    ).toBe(4498);
  });

  it.each([
    [123450, '$1,234.50'],
    [5, '$0.05'],
    [-1999, '-$19.99'],
  ])('writes %i as %s', (cents, text) => {
    expect(formatUsd(cents)).toBe(text);
  });
});
