import { phrase } from '../../core/i18n';
import { RISK_LOOK } from '../../core/ui/currentRisk';
import cueTable from './riskCues.json';

export type RiskLevel = 'high' | 'moderate' | 'low';
export const RISK_LEVELS: readonly RiskLevel[] = ['high', 'moderate', 'low'];

export interface LevelInfo {
  label: string;
  color: string;
  when: string;
  frequency: string;
  actions: string[];
}

/** The stratification shown when choosing a level and in the level chart. */
export const LEVEL_INFO: Record<RiskLevel, LevelInfo> = {
  high: {
    label: phrase('High'),
    color: RISK_LOOK.high.color,
    when: phrase(
      'Suicidal ideation with intent, or intent with plan, in the past month (C-SSRS #4 or #5) - OR any suicidal behavior within the past 3 months.',
    ),
    frequency: phrase('2-3 contacts/week (min. 1 face-to-face + 1-2 phone)'),
    actions: [
      phrase('Initiate local psychiatric admission process (mobile crisis dispatch / 988); stay with client until transfer is complete'),
      phrase('Create a new treatment plan that includes case management'),
      phrase('Discuss in clinical supervision weekly'),
      phrase('Review the safety plan with the client weekly; client re-signs weekly'),
      phrase('Document any non-compliance and document follow-up in progress notes'),
    ],
  },
  moderate: {
    label: phrase('Moderate'),
    color: RISK_LOOK.moderate.color,
    when: phrase(
      'Suicidal ideation with a method but WITHOUT plan, intent, or behavior in the past month (C-SSRS #3) - OR suicidal behavior more than 3 months ago - OR multiple risk factors and few protective factors.',
    ),
    frequency: phrase('1-2 contacts/week (min. 1 face-to-face + 1 phone)'),
    actions: [
      phrase('Directly address suicide risk; develop and implement a safety plan'),
      phrase('Create a new treatment plan that includes case management'),
      phrase('Review the safety plan with the client weekly'),
      phrase('Document any non-compliance and document follow-up in progress notes'),
    ],
  },
  low: {
    label: phrase('Low'),
    color: RISK_LOOK.low.color,
    when: phrase(
      'Wish to die or ideation WITHOUT method, intent, plan, or behavior (C-SSRS #1 or #2) - OR modifiable risk factors with strong protective factors - OR no reported history of ideation/behavior.',
    ),
    frequency: phrase('1 face-to-face/week'),
    actions: [phrase('Discretionary outpatient referral'), phrase('Document any non-compliance and document follow-up in progress notes')],
  },
};

export const isRiskLevel = (value: unknown): value is RiskLevel => value === 'high' || value === 'moderate' || value === 'low';

/** A level the service sent that is not one of ours is shown as unknown, never as a safe one. */
export function levelInfo(value: unknown): LevelInfo | null {
  return isRiskLevel(value) ? LEVEL_INFO[value] : null;
}

// ---- SAFE-T -------------------------------------------------------------------------------

export const IDEATION_ITEMS = [
  { key: 'wish_to_be_dead', n: 1, label: phrase('Wish to be dead') },
  { key: 'current_thoughts', n: 2, label: phrase('Suicidal thoughts') },
  { key: 'thoughts_with_method', n: 3, label: phrase('Thoughts with method (no plan/intent)') },
  { key: 'intent_without_plan', n: 4, label: phrase('Intent without specific plan') },
  { key: 'intent_with_plan', n: 5, label: phrase('Intent with plan') },
] as const;
export type IdeationKey = (typeof IDEATION_ITEMS)[number]['key'];

export type YesNo = 'yes' | 'no';

export interface SafeTAnswers {
  ideation: Partial<Record<IdeationKey, YesNo>>;
  behavior_lifetime?: YesNo;
  behavior_past_3mo?: YesNo;
}

/**
 * The level the ideation and behaviour answers point to. A past-3-months answer counts even if
 * the lifetime question was left No: a recent act is the graver fact and must not be hidden by
 * an inconsistent form.
 */
export function safeTLevel(content: SafeTAnswers): RiskLevel | null {
  const yes = (key: IdeationKey) => content.ideation[key] === 'yes';
  if (yes('intent_without_plan') || yes('intent_with_plan') || content.behavior_past_3mo === 'yes') return 'high';
  if (yes('thoughts_with_method') || content.behavior_lifetime === 'yes') return 'moderate';
  if (yes('wish_to_be_dead') || yes('current_thoughts')) return 'low';
  return null;
}

/** Items 3-5 follow the "actual thoughts" question; a No greys them but they stay answerable. */
export const ideationSkipped = (content: SafeTAnswers): boolean => content.ideation.current_thoughts === 'no';

export const INTENSITY_ITEMS = ['frequency', 'duration', 'controllability', 'deterrents', 'reasons'] as const;
export type IntensityKey = (typeof INTENSITY_ITEMS)[number];

export function intensityTotal(intensity: Partial<Record<IntensityKey, number | null>> | undefined): number {
  return INTENSITY_ITEMS.reduce((sum, key) => {
    const value = intensity?.[key];
    return sum + (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  }, 0);
}

/** The saved level: the clinician's choice, else the computed one, else nothing. */
export function savedSafeTLevel(choice: RiskLevel | null | undefined, computed: RiskLevel | null): RiskLevel | null {
  return choice ?? computed;
}

export type BehaviorSummary = 'recent' | 'lifetime' | 'none';
export function behaviorSummary(content: SafeTAnswers): BehaviorSummary {
  if (content.behavior_past_3mo === 'yes') return 'recent';
  if (content.behavior_lifetime === 'yes') return 'lifetime';
  return 'none';
}

// ---- Self-injury ---------------------------------------------------------------------------

export const NSSI_FORMS = [
  'severe_scratch',
  'cut',
  'acid',
  'carve',
  'ingest',
  'bite',
  'try_break_bone',
  'broke_bone',
  'rip_skin',
  'burn',
  'embed',
  'bang_objects',
  'bang_self',
  'prevent_healing',
  'fighting',
  'hair_pulling',
] as const;
const SEVERE_FORMS: readonly string[] = ['cut', 'carve', 'burn', 'broke_bone', 'acid', 'ingest'];
const LIGHT_FORMS: readonly string[] = ['bang_objects', 'bang_self', 'embed', 'try_break_bone', 'bite', 'rip_skin'];

export interface NssiAnswers {
  forms?: Partial<Record<string, boolean>>;
  forms_other?: string;
  total_occasions?: string;
  functions?: Partial<Record<string, number | null>>;
  suicide_primary?: 'yes' | 'no' | 'unsure';
}

export interface NssiSeverity {
  severity: RiskLevel | null;
  formsCount: number;
  reasons: string[];
}

const chosenForms = (content: NssiAnswers) =>
  Object.entries(content.forms ?? {})
    .filter(([, on]) => on === true)
    .map(([key]) => key);

export function nssiFormsCount(content: NssiAnswers): number {
  return chosenForms(content).length + ((content.forms_other ?? '').trim() ? 1 : 0);
}

/** Severity from forms and lifetime occasions; every reason that applies is listed. */
export function nssiSeverity(content: NssiAnswers): NssiSeverity {
  const forms = chosenForms(content);
  const formsCount = nssiFormsCount(content);
  if (formsCount === 0) return { severity: null, formsCount, reasons: [] };
  const occasions = content.total_occasions ?? '';
  const high = [
    forms.some((form) => SEVERE_FORMS.includes(form)) && phrase('≥1 severe-tissue-damage form'),
    formsCount > 2 && phrase('more than 2 forms'),
    ['11_20', '21_50', 'gt_50'].includes(occasions) && phrase('>10 lifetime incidents'),
  ].filter((reason): reason is string => typeof reason === 'string');
  if (high.length > 0) return { severity: 'high', formsCount, reasons: high };
  const moderate = [
    forms.some((form) => LIGHT_FORMS.includes(form)) && phrase('≥1 bruising/light-damage form'),
    formsCount === 2 && phrase('2 forms'),
    ['4_5', '6_10'].includes(occasions) && phrase('4-10 lifetime incidents'),
  ].filter((reason): reason is string => typeof reason === 'string');
  if (moderate.length > 0) return { severity: 'moderate', formsCount, reasons: moderate };
  return { severity: 'low', formsCount, reasons: [phrase('single superficial form')] };
}

const SUICIDE_FUNCTIONS = ['practice_suicide', 'attempt_suicide'] as const;

/** Either suicide function agreed with (3 or more): the form asks whether it was the main reason. */
export function suicideFunctionEndorsed(content: NssiAnswers): boolean {
  return SUICIDE_FUNCTIONS.some((key) => {
    const value = content.functions?.[key];
    return typeof value === 'number' && value >= 3;
  });
}

/**
 * The "this may not be NSSI" warning. An endorsed suicide function warns whatever the primary
 * answer says: a "no" beside an agreed attempt is not reassurance.
 */
export function suicidalIntentWarning(content: NssiAnswers): boolean {
  return suicideFunctionEndorsed(content) || content.suicide_primary === 'yes';
}

// ---- Safety plan ---------------------------------------------------------------------------

/**
 * Whether the caretaker section starts on: a saved plan's choice wins; otherwise a client
 * under 18. An unknown age leaves it off, and the toggle stays in reach.
 */
export function caretakerShown(savedIsMinor: boolean | null | undefined, age: number | null | undefined): boolean {
  if (typeof savedIsMinor === 'boolean') return savedIsMinor;
  return typeof age === 'number' && Number.isFinite(age) && age < 18;
}

// ---- Crisis workflow -----------------------------------------------------------------------

export type Stage = 'screen' | 'severity' | 'safety_plan' | 'supervisor_review' | 'follow_up';

export const STAGE_LABEL: Record<Stage, string> = {
  screen: phrase('Screen'),
  severity: phrase('Risk level'),
  safety_plan: phrase('Safety plan'),
  supervisor_review: phrase('Supervisor'),
  follow_up: phrase('Follow-up'),
};

export function workflowStages(preLicensed: boolean): Stage[] {
  return preLicensed
    ? ['screen', 'severity', 'safety_plan', 'supervisor_review', 'follow_up']
    : ['screen', 'severity', 'safety_plan', 'follow_up'];
}

/** The stage after this one, for this clinician; null at the last stage. */
export function nextStage(stage: Stage, preLicensed: boolean): Stage | null {
  const stages = workflowStages(preLicensed);
  const index = stages.indexOf(stage);
  return index >= 0 && index < stages.length - 1 ? (stages[index + 1] as Stage) : null;
}

/** A pre-licensed clinician resolves only after a supervisor signed off. */
export function canResolve(preLicensed: boolean, supervisorReviewedAt: string | null | undefined): boolean {
  return !preLicensed || Boolean(supervisorReviewedAt);
}

// ---- Risk language ---------------------------------------------------------------------------

export type CueTool = 'safe-t' | 'self-injury' | 'risk-level' | 'safety-plan';
export interface CueCategory {
  category: string;
  label: string;
  severity: 'high' | 'watch';
  tool: CueTool;
  button: string;
  patterns: string[];
}
export interface CueHit {
  category: string;
  label: string;
  severity: 'high' | 'watch';
  tool: CueTool;
  button: string;
  excerpt: string;
}

export const CUE_CATEGORIES = cueTable.categories as CueCategory[];
const MAX_HITS = 6;

// Word boundaries that also hold beside non-ASCII letters ("é", "ñ").
const compiled = CUE_CATEGORIES.map((category) => ({
  category,
  patterns: category.patterns.map((source) => new RegExp(`(?<![\\p{L}\\p{N}_])(?:${source})(?![\\p{L}\\p{N}_])`, 'iu')),
}));

/** Risk cues in a transcript: one hit per category, in table order, at most six. */
export function riskCues(text: string): CueHit[] {
  const normalized = text.replace(/[\u2018\u2019\u02BC]/g, "'");
  const hits: CueHit[] = [];
  for (const { category, patterns } of compiled) {
    if (hits.length >= MAX_HITS) break;
    for (const pattern of patterns) {
      const match = pattern.exec(normalized);
      if (match) {
        const { patterns: _patterns, ...rest } = category;
        hits.push({ ...rest, excerpt: match[0] });
        break;
      }
    }
  }
  return hits;
}
