import { describe, expect, it } from 'vitest';
import {
  adherence,
  daysBetween,
  inRemission,
  isNonResponder,
  lastSixMonths,
  overdue,
  percentChange,
  type Point,
  remissionRate,
  sessionsToRemission,
} from './rules.js';

const series = (...scores: number[]): Point[] =>
  scores.map((score, i) => ({ date: `2026-0${1 + Math.floor(i / 2)}-${i % 2 === 0 ? '05' : '19'}`, score }));

describe('remission', () => {
  it.each([
    [[10, 9], true],
    [[10, 10], false],
    [[9, 3], null],
    [[20, 4], true],
    [[15], null],
  ] as const)('%j is %s', (scores, state) => expect(inRemission(series(...scores))).toBe(state));

  it('rates only eligible clients, and is unknown without any', () => {
    expect(remissionRate([series(12, 8), series(14, 13), series(5, 2)])).toBe(50);
    expect(remissionRate([series(5, 2)])).toBeNull();
  });

  it('counts sessions after the baseline up to the first remitted score', () => {
    const phq = [
      { date: '2026-01-05', score: 16 },
      { date: '2026-02-02', score: 9 },
      { date: '2026-03-02', score: 7 },
    ];
    expect(sessionsToRemission(phq, ['2026-01-05', '2026-01-12', '2026-01-26', '2026-02-02', '2026-02-09'])).toBe(3);
  });
});

describe('non-response', () => {
  it.each([
    [[20, 18, 17, 16], false], // exactly 20% better is a response
    [[20, 19, 18, 17], true], // 15% better
    [[20, 18, 17, 15], false],
    [[20, 22, 21, 24], true],
    [[20, 20, 20, 20], true],
    [[20, 22, 21], false], // too few administrations
  ] as const)('%j: %s', (scores, state) => expect(isNonResponder(series(...scores))).toBe(state));
});

describe('percent change from baseline', () => {
  it.each([
    [[20, 15], -25],
    [[0, 5], null], // no change can be measured from a baseline of 0
  ] as const)('%j: %s', (scores, change) => expect(percentChange(series(...scores))).toBe(change));
});

describe('adherence', () => {
  it('counts held sessions with a measure on their date', () => {
    const measured = new Set(['2026-03-02', '2026-03-16']);
    expect(adherence(['2026-03-02', '2026-03-09', '2026-03-16', '2026-03-23'], measured, '2026-03-20')).toEqual({
      adherence_rate: 67,
      sessions_with_mbc: 2,
      total_sessions: 3,
    });
    expect(adherence([], measured, '2026-03-20').adherence_rate).toBeNull();
    expect(adherence(['2026-03-30'], measured, '2026-03-20').adherence_rate).toBeNull();
  });
});

describe('overdue measures across month ends', () => {
  it.each([
    ['2026-01-31', '2026-03-02', null], // 30 days across February: not yet
    ['2026-01-31', '2026-03-03', 1],
    ['2024-01-31', '2024-03-02', 1], // leap year: 31 days
    ['2026-12-15', '2027-01-20', 6],
    ['2026-03-01', '2026-03-31', null],
  ] as const)('last %s, today %s: %s days overdue', (last, today, days) => {
    const result = overdue(new Map([['phq-9', last]]), today);
    expect(result?.days_overdue ?? null).toBe(days);
  });

  it('names each late measure and treats never assessed as unknown days', () => {
    const result = overdue(
      new Map([
        ['phq-9', '2026-01-02'],
        ['gad-7', '2026-02-20'],
        ['pcl-5', '2026-01-20'],
      ]),
      '2026-03-01',
    );
    expect(result).toEqual({ days_overdue: 28, template_types_overdue: ['phq-9', 'pcl-5'] });
    expect(overdue(new Map(), '2026-03-01')).toEqual({
      days_overdue: null,
      template_types_overdue: ['phq-9', 'gad-7'],
    });
  });

  it('counts calendar days whatever the clock change', () => {
    expect(daysBetween('2026-03-07', '2026-03-09')).toBe(2);
    expect(daysBetween('2026-10-31', '2026-11-02')).toBe(2);
  });

  it('lists six months back over a year end', () => {
    expect(lastSixMonths('2027-02-10')).toEqual(['2026-09', '2026-10', '2026-11', '2026-12', '2027-01', '2027-02']);
  });
});
