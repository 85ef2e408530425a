import { readFileSync } from 'node:fs';
import path from 'node:path';
import { DEVSERVICE_DIR } from '../config.js';

/**
 * The instrument library and its scoring. The table is the web client's own file, read at
 * start, so both sides know the same items and ranges; the rules below mirror the client's
 * scoring module, and both test suites run one shared table of cases to keep them in step.
 */
export const INSTRUMENTS_FILE = path.resolve(
  DEVSERVICE_DIR,
  '..',
  'client',
  'clinical',
  'assessments',
  'instruments.json',
);
export const CASES_FILE = path.resolve(DEVSERVICE_DIR, '..', 'client', 'clinical', 'assessments', 'scoring.cases.json');

export interface Option {
  value: number;
  label: string;
}
export interface Question {
  id: string;
  text: string;
  short?: string;
  section?: string;
  options?: Option[];
  cluster?: string;
}
export interface Level {
  label: string;
  color: string;
}
export interface Instrument {
  id: string;
  name: string;
  label?: string;
  group?: string;
  instructions?: string;
  description?: string;
  citation?: string;
  timeEstimate?: string;
  key?: string;
  higherIsBetter?: boolean;
  scoreAsPercentage?: boolean;
  questions: Question[];
  options: Option[];
  scoring: {
    rule?: 'sum' | 'percentage' | 'highest-item' | 'danger';
    severityLevels: (Level & { min: number; max: number })[];
    criticalItems?: { item: number; above: number; flag: string }[];
    grades?: (Level & { items: number[] })[];
    none?: Level;
    threshold?: number;
    crisisAtOrAbove?: number;
    meaningfulChange?: number;
  };
}

export type Trend = 'IMPROVING' | 'WORSENING' | 'STABLE';

export const INSTRUMENTS: readonly Instrument[] = JSON.parse(readFileSync(INSTRUMENTS_FILE, 'utf8')) as Instrument[];

export function instrumentById(id: string): Instrument | undefined {
  return INSTRUMENTS.find((instrument) => instrument.id === id);
}

export function answerValue(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const number = Number(value);
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

/** Answers in item order from {"questionId", "value"} or {"index", "value"} entries. */
export function answersFromResponses(instrument: Instrument, responses: unknown): (number | null)[] {
  const answers: (number | null)[] = instrument.questions.map(() => null);
  if (!Array.isArray(responses)) return answers;
  for (const response of responses) {
    if (!response || typeof response !== 'object') continue;
    const { questionId, index, value } = response as { questionId?: unknown; index?: unknown; value?: unknown };
    const position =
      typeof questionId === 'string'
        ? instrument.questions.findIndex((question) => question.id === questionId)
        : typeof index === 'number' && Number.isInteger(index)
          ? index
          : -1;
    if (position >= 0 && position < answers.length) answers[position] = answerValue(value);
  }
  return answers;
}

/** Whether every answer is one of its item's options. */
export function answersAllowed(instrument: Instrument, answers: readonly (number | null)[]): boolean {
  return answers.every(
    (value, index) =>
      value === null ||
      (instrument.questions[index]?.options ?? instrument.options).some((option) => option.value === value),
  );
}

export function isPercentage(instrument: Instrument): boolean {
  return (
    instrument.scoring.rule === 'percentage' ||
    instrument.scoreAsPercentage === true ||
    instrument.id === 'self-care' ||
    instrument.id === 'self-care-quick'
  );
}

export function maxScore(instrument: Instrument): number {
  if (isPercentage(instrument)) return 100;
  return instrument.questions.reduce(
    (total, question) => total + Math.max(0, ...(question.options ?? instrument.options).map((option) => option.value)),
    0,
  );
}

export function severityFor(instrument: Instrument, value: number): Level | null {
  const level = instrument.scoring.severityLevels.find((range) => range.min <= value && value <= range.max);
  return level ? { label: level.label, color: level.color } : null;
}

export interface Score {
  answered: number;
  complete: boolean;
  sum: number;
  total: number | string;
  level: Level | null;
  riskFlags: string[];
  showCrisisResources: boolean;
  thresholdMet: boolean;
}

export function scoreAnswers(instrument: Instrument, raw: readonly unknown[]): Score {
  const answers = instrument.questions.map((_question, index) => answerValue(raw[index]));
  const values = answers.filter((value): value is number => value !== null);
  const sum = values.reduce((total, value) => total + value, 0);
  const scoring = instrument.scoring;
  const yes = (item: number) => (answers[item - 1] ?? 0) > 0;
  const riskFlags = (scoring.criticalItems ?? [])
    .filter((critical) => (answers[critical.item - 1] ?? 0) > critical.above)
    .map((critical) => critical.flag);
  const base = {
    answered: values.length,
    complete: answers.length > 0 && values.length === answers.length,
    sum,
    thresholdMet: scoring.threshold !== undefined && sum >= scoring.threshold,
  };

  if (scoring.rule === 'danger') {
    const high = [1, 2, 3].some(yes) || answers.slice(3).filter((value) => (value ?? 0) > 0).length >= 4;
    return {
      ...base,
      total: high ? 'High-Danger' : 'Not High-Danger',
      level: high
        ? { label: 'High-Danger', color: '#DC2626' }
        : { label: 'Not High-Danger (at this time)', color: '#10B981' },
      riskFlags: high ? [...riskFlags, 'high_danger'] : riskFlags,
      showCrisisResources: high,
    };
  }
  if (scoring.rule === 'highest-item' && scoring.grades) {
    // The gravest item endorsed decides, never the count of "Yes" answers.
    const grade = scoring.grades.find((candidate) => candidate.items.some(yes));
    const flags = grade ? [...riskFlags, `cssrs_item${Math.min(...grade.items.filter(yes))}`] : riskFlags;
    return {
      ...base,
      total: sum,
      level: grade ? { label: grade.label, color: grade.color } : (scoring.none ?? null),
      riskFlags: flags,
      showCrisisResources: grade !== undefined,
    };
  }
  if (isPercentage(instrument)) {
    const top = Math.max(1, ...instrument.options.map((option) => option.value));
    const percentage = values.length === 0 ? 0 : Math.round((sum / (values.length * top)) * 100);
    return {
      ...base,
      total: percentage,
      level: severityFor(instrument, percentage),
      riskFlags,
      showCrisisResources: riskFlags.length > 0,
    };
  }
  return {
    ...base,
    total: sum,
    level: severityFor(instrument, sum),
    riskFlags,
    showCrisisResources:
      riskFlags.length > 0 || (scoring.crisisAtOrAbove !== undefined && sum >= scoring.crisisAtOrAbove),
  };
}

/** First to last known score: a change of at least the meaningful change counts. */
export function trendOf(
  instrument: Instrument | undefined,
  scores: readonly (number | null | undefined)[],
): Trend | null {
  const known = scores.filter((score): score is number => typeof score === 'number' && Number.isFinite(score));
  if (known.length < 2) return null;
  const first = known[0] as number;
  const last = known[known.length - 1] as number;
  const step =
    instrument?.scoring.meaningfulChange ?? Math.max(1, Math.ceil((instrument ? maxScore(instrument) : 10) / 10));
  const delta = instrument?.higherIsBetter ? first - last : last - first;
  if (delta <= -step) return 'IMPROVING';
  if (delta >= step) return 'WORSENING';
  return 'STABLE';
}

/** Answers giving a wanted total (demo histories and imports): each item filled up in turn. */
export function answersForTotal(instrument: Instrument, total: number): number[] {
  let left = Math.max(0, Math.round(total));
  return instrument.questions.map((question) => {
    const values = (question.options ?? instrument.options).map((option) => option.value).sort((a, b) => a - b);
    const pick = [...values].reverse().find((value) => value <= left) ?? values[0] ?? 0;
    left -= pick;
    return pick;
  });
}
