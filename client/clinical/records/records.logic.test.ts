import { describe, expect, it } from 'vitest';
import { canVoid, daysLeft, episodeExportRange, photoLabel } from './records.logic';

describe('chart record rules', () => {
  it.each([
    [null, null, { start: '2000-01-01', end: '2026-03-09' }],
    ['2025-06-01', null, { start: '2025-06-01', end: '2026-03-09' }],
    ['2025-06-01', '2025-12-20', { start: '2025-06-01', end: '2025-12-20' }],
  ])('an episode from %s to %s exports %j', (start, end, expected) => {
    // 23:30 on the 9th on the device's own calendar, whatever UTC's date is by then.
    expect(episodeExportRange(start, end, new Date(2026, 2, 9, 23, 30))).toEqual(expected);
  });

  it('labels a camera photo with its kind and day unless a label was typed', () => {
    const now = new Date(2026, 0, 5, 8, 0);
    expect(photoLabel('Insurance', '', now)).toBe('Insurance photo 2026-01-05');
    expect(photoLabel('Insurance', ' Card back ', now)).toBe('Card back');
  });

  it.each([
    ['draft', true],
    ['sent', true],
    ['viewed', true],
    ['signed', false],
    ['declined', false],
    ['voided', false],
  ])('a %s request can be voided: %s', (status, expected) => {
    expect(canVoid(status)).toBe(expected);
  });

  it('counts days left up, never below zero', () => {
    const now = new Date('2026-03-01T12:00:00Z');
    expect(daysLeft('2026-03-02T11:00:00Z', now)).toBe(1);
    expect(daysLeft('2026-02-27T12:00:00Z', now)).toBe(0);
  });
});
