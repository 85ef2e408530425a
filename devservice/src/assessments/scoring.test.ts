import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { answersForTotal, CASES_FILE, instrumentById, scoreAnswers, trendOf } from './scoring.js';

interface Case {
  name: string;
  instrument: string;
  answers: unknown[];
  total: number | string;
  level: string | null;
  riskFlags?: string[];
  showCrisisResources?: boolean;
  answered?: number;
}

// The web client runs the same table against its scoring module.
const cases = JSON.parse(readFileSync(CASES_FILE, 'utf8')) as Case[];

describe('scoring table shared with the web client', () => {
  it.each(cases.map((entry) => [entry.name, entry] as const))('%s', (_name, entry) => {
    const instrument = instrumentById(entry.instrument);
    if (!instrument) throw new Error(entry.instrument);
    const result = scoreAnswers(instrument, entry.answers);
    expect(result.total).toBe(entry.total);
    expect(result.level?.label ?? null).toBe(entry.level);
    if (entry.riskFlags) expect(result.riskFlags).toEqual(entry.riskFlags);
    if (entry.showCrisisResources !== undefined) expect(result.showCrisisResources).toBe(entry.showCrisisResources);
    if (entry.answered !== undefined) expect(result.answered).toBe(entry.answered);
  });
});

describe('answersForTotal', () => {
  it.each([
    ['phq-9', 0],
    ['phq-9', 17],
    ['pcl-5', 47],
    ['gad-7', 21],
  ])('%s answers sum to %i', (id, total) => {
    const instrument = instrumentById(id);
    if (!instrument) throw new Error(id);
    expect(scoreAnswers(instrument, answersForTotal(instrument, total)).total).toBe(total);
  });
});

describe('trendOf', () => {
  it('needs two scores and a meaningful change', () => {
    const phq = instrumentById('phq-9');
    expect(trendOf(phq, [14])).toBeNull();
    expect(trendOf(phq, [14, 9])).toBe('IMPROVING');
    expect(trendOf(phq, [14, 16])).toBe('STABLE');
    expect(trendOf(phq, [9, 14])).toBe('WORSENING');
  });

  // Gaps are skipped, and an instrument where higher is better improves upward.
  it.each([
    ['phq-9', [18, 12], 'IMPROVING'],
    ['phq-9', [18, 14], 'STABLE'],
    ['phq-9', [8, null, 13], 'WORSENING'],
    ['pcl-5', [50, 41], 'STABLE'],
    ['pcl-5', [50, 40], 'IMPROVING'],
    ['ras', [20, 28], 'IMPROVING'],
    ['gad-7', [9, null], null],
  ] as const)('%s %j is %s', (id, scores, trend) => expect(trendOf(instrumentById(id), scores)).toBe(trend));
});
