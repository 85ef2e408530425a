import { describe, expect, it } from 'vitest';
import { dueLine, watchlist } from './compliance.logic';

describe('compliance due lines', () => {
  it.each([
    [0, 'Due today'],
    [-1, '1 day overdue'],
    [-12, '12 days overdue'],
    [1, 'Due in 1 day'],
    [30, 'Due in 30 days'],
    [null, 'Needs a due date'],
  ])('%s days until due reads "%s"', (days, line) => expect(dueLine(days)).toBe(line));

  it('counts overdue and due soon on the watchlist', () => expect(watchlist({ overdue: 2, due_soon: 3, upcoming: 9 })).toBe(5));
});
