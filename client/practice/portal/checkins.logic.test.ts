import { describe, expect, it } from 'vitest';
import { isOpen, trendText } from './checkins.logic';

const points = (...scores: number[]) => scores.map((score, i) => ({ date: `2026-0${i + 1}-01`, score }));

describe('trend text per instrument', () => {
  it.each([
    ['symptoms falling', false, [16, 14, 8], 'down 8 points since you started', 'better'],
    ['symptoms rising', false, [5, 9, 12], 'up 7 points since you started', 'worse'],
    ['more is better, rising', true, [40, 60, 67], 'up 27 since you started', 'better'],
    ['more is better, falling', true, [18, 15], 'down 3 since you started', 'worse'],
    ['a wobble that ends where it began', false, [10, 14, 10], 'holding steady', 'same'],
    ['equal on a more-is-better measure', true, [20, 20], 'holding steady', 'same'],
  ])('%s', (_case, higher, scores, text, direction) => {
    expect(trendText({ higher_is_better: higher, points: points(...scores) })).toEqual({ text, direction });
  });

  it.each([[[]], [[12]]])('says nothing with fewer than two scores (%j)', (scores) => {
    expect(trendText({ higher_is_better: false, points: points(...scores) })).toBeNull();
  });
});

describe('an open check-in', () => {
  const base = {
    token: '1',
    template_type: 'phq-9',
    name: 'PHQ-9',
    member_label: null,
    created_at: '',
    total_score: null,
    severity_level: null,
  };
  const now = Date.parse('2026-12-13T12:00:00Z');
  it.each([
    ['waiting and in date', { completed_at: null, expired: false, expires_at: '2026-12-20T00:00:00Z' }, true],
    ['answered', { completed_at: '2026-12-10T00:00:00Z', expired: false, expires_at: '2026-12-20T00:00:00Z' }, false],
    ['marked expired', { completed_at: null, expired: true, expires_at: '2026-12-01T00:00:00Z' }, false],
    ['lapsed since the list was fetched', { completed_at: null, expired: false, expires_at: '2026-12-13T11:59:00Z' }, false],
  ])('%s: %s', (_case, fields, open) => {
    expect(isOpen({ ...base, ...fields }, now)).toBe(open);
  });
});
