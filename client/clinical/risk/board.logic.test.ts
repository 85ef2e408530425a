import { describe, expect, it } from 'vitest';
import { boardCounts, signalLine } from './board.logic';

describe('acuity board', () => {
  it.each<[number, string | null, string]>([
    [1, 'Mar 2, 2026', '1 signal | Mar 2, 2026'],
    [3, null, '3 signals'],
  ])('%s signals, date %s', (count, date, line) => {
    expect(signalLine(count, date)).toBe(line);
  });
  it('counts the watchlist as total minus high', () => {
    expect(boardCounts({ total: 5, high: 2 })).toEqual({ total: 5, high: 2, watch: 3 });
  });
});
