import { describe, expect, it } from 'vitest';
import { goalBar } from './finances.logic';

describe('goal bar', () => {
  it.each([
    [130, 500000, { show: true, value: 100, label: 130 }],
    [45, 500000, { show: true, value: 45, label: 45 }],
    [null, 0, { show: false, value: 0, label: 0 }],
    [80, 0, { show: false, value: 0, label: 0 }],
  ])('%s %% of a %i goal', (pct, goal, bar) => {
    expect(goalBar(pct, goal)).toEqual(bar);
  });
});
