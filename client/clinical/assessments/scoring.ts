import library from './instruments.json';

/**
 * Scoring of every instrument, wherever it is answered: the chart's and outcome page's forms,
 * the public link page and the note editor's four built-in instruments. The instrument table
 * (instruments.json) is the one the service reads too, so a score shown while answering is the
 * score the service stores.
 */

export interface InstrumentOption {
  value: number;
  label: string;
}

export interface InstrumentQuestion {
  id: string;
  text: string;
  /** The note editor's short wording of the item. */
  short?: string;
  /** Heading shown when it differs from the previous item's. */
  section?: string;
  /** Options of this item when they differ from the instrument's shared ones. */
  options?: InstrumentOption[];
  /** Symptom cluster (PCL-5: B, C, D, E). */
  cluster?: string;
}

export interface SeverityLevel {
  min: number;
  max: number;
  label: string;
  color: string;
}

export interface CriticalItem {
  /** Item number, counted from 1. */
  item: number;
  /** The item is critical when its answer is above this value. */
  above: number;
  flag: string;
}

export interface ItemGrade {
  /** Item numbers, counted from 1: a "Yes" to any of them gives this grade. */
  items: number[];
  label: string;
  color: string;
  builtinLabel?: string;
}

export interface InstrumentScoring {
  /** How the level is found; a definition from elsewhere without a rule is summed. */
  rule?: 'sum' | 'percentage' | 'highest-item' | 'danger';
  /** Inclusive ranges over the total (or the percentage). */
  severityLevels: SeverityLevel[];
  criticalItems?: CriticalItem[];
  /** Graded instruments: grades from the gravest down; the first with an endorsed item wins. */
  grades?: ItemGrade[];
  none?: { label: string; color: string; builtinLabel?: string };
  /** Provisional diagnostic threshold (PCL-5: 33). */
  threshold?: number;
  /** Totals at or above this show crisis resources to the person answering. */
  crisisAtOrAbove?: number;
  /** Smallest change in points that counts as a real change for the trend. */
  meaningfulChange?: number;
}

export interface InstrumentDefinition {
  id: string;
  name: string;
  /** Longer display label (couple and family instruments). */
  label?: string;
  group?: 'individual' | 'unit' | 'rule';
  instructions?: string;
  description?: string;
  citation?: string;
  timeEstimate?: string;
  /** Compact key of the outcome summaries ("phq9"). */
  key?: string;
  /** Higher totals are better (satisfaction, self-care). */
  higherIsBetter?: boolean;
  scoreAsPercentage?: boolean;
  questions: InstrumentQuestion[];
  options: InstrumentOption[];
  scoring: InstrumentScoring;
}

export type Trend = 'IMPROVING' | 'WORSENING' | 'STABLE';

/** One entry per item, in item order; anything not a finite number counts as unanswered. */
export type Answers = readonly unknown[];

export interface Level {
  label: string;
  color: string;
}

export interface ScoreResult {
  itemCount: number;
  answered: number;
  complete: boolean;
  sum: number;
  /** The percentage for percentage instruments, else null. */
  percentage: number | null;
  /** What is stored and shown as the score: a number, or a word for rule-scored screens. */
  total: number | string;
  /** The total as shown: "{n}%" for percentage instruments. */
  display: string;
  level: Level | null;
  /** Flags of items that are critical whatever the total (PHQ-9 item 9 above 0, C-SSRS grades). */
  riskFlags: string[];
  /** The person answering should see crisis resources. */
  showCrisisResources: boolean;
  /** The total reaches the instrument's provisional threshold (PCL-5 33). */
  thresholdMet: boolean;
}

export const DEFAULT_LEVEL_COLOR = '#6B7280';
export const DEFAULT_TIME_ESTIMATE = '2-3 minutes';

/** The instrument library, as the service serves it. */
export const INSTRUMENTS: readonly InstrumentDefinition[] = library as InstrumentDefinition[];

/** The note editor's instruments. */
export const BUILTIN_IDS = ['phq-9', 'gad-7', 'pcl-5', 'cssrs'] as const;
export type BuiltinId = (typeof BUILTIN_IDS)[number];

export function instrumentById(id: string): InstrumentDefinition | undefined {
  return INSTRUMENTS.find((instrument) => instrument.id === id);
}

/** The name shown for an instrument id; an id nobody knows is shown upper-cased. */
export function instrumentName(id: string): string {
  return instrumentById(id)?.name ?? id.toUpperCase();
}

/** Couple and family instruments carry a longer label ("RAS, Relationship Satisfaction"). */
export function instrumentLabel(id: string): string {
  const instrument = instrumentById(id);
  return instrument?.label ?? instrument?.name ?? id.toUpperCase();
}

/**
 * The note editor's form of a built-in instrument: short item texts and its own level words
 * ("Passive Ideation"). Grading rules stay the library's, so a "Yes" to C-SSRS item 6 alone is
 * graded by that item there too.
 */
export function builtinInstrument(id: BuiltinId): InstrumentDefinition {
  const base = instrumentById(id);
  if (!base) throw new Error(`Unknown built-in instrument ${id}`);
  const relabel = <T extends { label: string; builtinLabel?: string }>(grade: T): T => ({
    ...grade,
    label: grade.builtinLabel ?? grade.label,
  });
  return {
    ...base,
    questions: base.questions.map((question) => ({ ...question, text: question.short ?? question.text })),
    scoring: {
      ...base.scoring,
      grades: base.scoring.grades?.map(relabel),
      none: base.scoring.none && relabel(base.scoring.none),
    },
  };
}

/** A numeric answer, or null when unanswered (missing, empty, not a number). */
export function answerValue(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const number = Number(value);
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

/**
 * Answers in item order from a submitted list: {"questionId", "value"} (chart, outcomes, public
 * page) or {"index", "value"} (note editor). Unknown items are ignored.
 */
export function answersFromResponses(definition: InstrumentDefinition, responses: unknown): (number | null)[] {
  const answers: (number | null)[] = definition.questions.map(() => null);
  if (!Array.isArray(responses)) return answers;
  for (const response of responses) {
    if (!response || typeof response !== 'object') continue;
    const { questionId, index, value } = response as { questionId?: unknown; index?: unknown; value?: unknown };
    const position =
      typeof questionId === 'string'
        ? definition.questions.findIndex((question) => question.id === questionId)
        : typeof index === 'number' && Number.isInteger(index)
          ? index
          : -1;
    if (position >= 0 && position < answers.length) answers[position] = answerValue(value);
  }
  return answers;
}

function optionsOf(definition: InstrumentDefinition, index: number): InstrumentOption[] {
  return definition.questions[index]?.options ?? definition.options;
}

/** The highest total the instrument allows (percentage instruments: 100). */
export function maxScore(definition: InstrumentDefinition): number {
  if (isPercentage(definition)) return 100;
  return definition.questions.reduce(
    (total, _question, index) => total + Math.max(0, ...optionsOf(definition, index).map((option) => option.value)),
    0,
  );
}

export function isPercentage(definition: InstrumentDefinition): boolean {
  return (
    definition.scoring.rule === 'percentage' ||
    definition.scoreAsPercentage === true ||
    definition.id === 'self-care' ||
    definition.id === 'self-care-quick'
  );
}

/** The first inclusive range holding the value, or null. */
export function severityFor(levels: readonly SeverityLevel[], value: number): Level | null {
  const level = levels.find((range) => range.min <= value && value <= range.max);
  return level ? { label: level.label, color: level.color || DEFAULT_LEVEL_COLOR } : null;
}

function yes(answers: readonly (number | null)[], item: number): boolean {
  return (answers[item - 1] ?? 0) > 0;
}

/** Scores a set of answers; used while answering (running score) and on submit. */
export function scoreAnswers(definition: InstrumentDefinition, rawAnswers: Answers): ScoreResult {
  const itemCount = definition.questions.length;
  const answers = definition.questions.map((_question, index) => answerValue(rawAnswers[index]));
  const values = answers.filter((value): value is number => value !== null);
  const answered = values.length;
  const sum = values.reduce((total, value) => total + value, 0);
  const complete = itemCount > 0 && answered === itemCount;
  const scoring = definition.scoring;
  const riskFlags = (scoring.criticalItems ?? [])
    .filter((critical) => (answers[critical.item - 1] ?? 0) > critical.above)
    .map((critical) => critical.flag);
  const base = { itemCount, answered, complete, sum, riskFlags, thresholdMet: scoring.threshold !== undefined && sum >= scoring.threshold };

  if (scoring.rule === 'danger') {
    // Any "Yes" among the first three questions, or four among the rest, is high danger.
    const high = [1, 2, 3].some((item) => yes(answers, item)) || answers.slice(3).filter((value) => (value ?? 0) > 0).length >= 4;
    const total = high ? 'High-Danger' : 'Not High-Danger';
    return {
      ...base,
      percentage: null,
      total,
      display: total,
      level: high ? { label: 'High-Danger', color: '#DC2626' } : { label: 'Not High-Danger (at this time)', color: '#10B981' },
      riskFlags: high ? [...riskFlags, 'high_danger'] : riskFlags,
      showCrisisResources: high,
    };
  }

  if (scoring.rule === 'highest-item' && scoring.grades) {
    // Graded by the gravest item endorsed, never by how many were endorsed.
    const grade = scoring.grades.find((candidate) => candidate.items.some((item) => yes(answers, item)));
    const level = grade
      ? { label: grade.label, color: grade.color }
      : scoring.none
        ? { label: scoring.none.label, color: scoring.none.color }
        : null;
    const flags = grade ? [...riskFlags, `cssrs_item${Math.min(...grade.items.filter((item) => yes(answers, item)))}`] : riskFlags;
    return {
      ...base,
      percentage: null,
      total: sum,
      display: String(sum),
      level,
      riskFlags: flags,
      showCrisisResources: grade !== undefined,
    };
  }

  if (isPercentage(definition)) {
    const top = Math.max(1, ...definition.options.map((option) => option.value));
    const percentage = answered === 0 ? 0 : Math.round((sum / (answered * top)) * 100);
    return {
      ...base,
      percentage,
      total: percentage,
      display: `${percentage}%`,
      level: severityFor(scoring.severityLevels, percentage),
      showCrisisResources: riskFlags.length > 0,
    };
  }

  const crisis = riskFlags.length > 0 || (scoring.crisisAtOrAbove !== undefined && sum >= scoring.crisisAtOrAbove);
  return {
    ...base,
    percentage: null,
    total: sum,
    display: String(sum),
    level: severityFor(scoring.severityLevels, sum),
    showCrisisResources: crisis,
  };
}

/** Scores for each PCL-5 cluster (B, C, D, E): answered values summed per cluster. */
export function clusterScores(definition: InstrumentDefinition, rawAnswers: Answers): Record<string, number> {
  const clusters: Record<string, number> = {};
  definition.questions.forEach((question, index) => {
    if (!question.cluster) return;
    clusters[question.cluster] = (clusters[question.cluster] ?? 0) + (answerValue(rawAnswers[index]) ?? 0);
  });
  return clusters;
}

/** A signed figure as read aloud: "+8", "−8" (minus sign, never "+-8"), "+0" (or "0" with zeroSign false). */
export function formatSigned(value: number, suffix = '', zeroSign = true): string {
  const rounded = Math.round(value * 10) / 10;
  if (rounded > 0 || (rounded === 0 && zeroSign)) return `+${Math.abs(rounded)}${suffix}`;
  if (rounded === 0) return `0${suffix}`;
  return `\u2212${Math.abs(rounded)}${suffix}`;
}

/** "+8%" / "−8%". */
export function formatPercentChange(value: number): string {
  return formatSigned(value, '%');
}

export type NoteAlert = 'active-ideation' | 'passive-ideation' | 'ptsd-threshold' | 'risk-flag';

/** The note editor's alert sentences, by kind; callers pass them through translate(). */
export const NOTE_ALERT_TEXT: Record<NoteAlert, string> = {
  'active-ideation': '🚨 ACTIVE IDEATION DETECTED. Complete safety assessment and document plan.',
  'passive-ideation': '⚠️ Passive ideation endorsed. Assess intent, plan, and means.',
  'ptsd-threshold': '⚠️ Score ≥ 33. Provisional PTSD threshold met. Full diagnostic evaluation recommended.',
  'risk-flag': '⚠️ Risk flag detected. Review immediately and update safety plan.',
};

/**
 * The alert a result card shows. C-SSRS alerts follow the gravest item endorsed (item 6 alone
 * is active ideation); a PHQ-9 with item 9 above 0 carries a risk flag and so always alerts.
 */
export function noteAlert(
  definition: InstrumentDefinition,
  result: Pick<ScoreResult, 'riskFlags' | 'thresholdMet' | 'sum' | 'level'>,
  serviceRiskFlags: readonly unknown[] = [],
): NoteAlert | null {
  if (definition.scoring.rule === 'highest-item' && definition.scoring.grades) {
    const grades = definition.scoring.grades;
    const passive = grades[grades.length - 1];
    if (!result.level || result.level.label === definition.scoring.none?.label) return null;
    return result.level.label === passive?.label ? 'passive-ideation' : 'active-ideation';
  }
  if (definition.scoring.threshold !== undefined && result.thresholdMet) return 'ptsd-threshold';
  return result.riskFlags.length > 0 || serviceRiskFlags.length > 0 ? 'risk-flag' : null;
}
