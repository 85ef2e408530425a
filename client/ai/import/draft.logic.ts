import { phrase } from '../../core/i18n';
import type { PatientRecord } from '../../clinical/patients';
import type { ScrubMode } from './preview.logic';

/** One score the service found in the record, checked against the instrument library. */
export interface FoundScore {
  instrument: string;
  template_type: string;
  total_score: number | null;
  max_score: number | null;
  severity_label: string | null;
  /** YYYY-MM-DD; null when the record did not say. */
  administered_at: string | null;
  notes?: string;
  supported: boolean;
}

export type DraftFields = Record<string, string | undefined>;

export interface ChartDraft {
  fields?: DraftFields;
  draftSections?: Record<string, string | undefined>;
  assessments?: FoundScore[];
  suggested_initials?: string;
  client_name_suggestion?: string;
  extractedText?: string;
  sourceName?: string;
  partial_failures?: number;
}

/** A listed score with its review state. */
export interface ReviewScore extends FoundScore {
  key: string;
  included: boolean;
}

export type ClientType = 'individual' | 'couple' | 'family' | 'group';
export const CLIENT_TYPES: { value: ClientType; label: string }[] = [
  { value: 'individual', label: phrase('Individual') },
  { value: 'couple', label: phrase('Couple') },
  { value: 'family', label: phrase('Family') },
  { value: 'group', label: phrase('Group') },
];

export const MAX_FACTS = 24_000;

/** A bracketed run of capitals and hyphens: what de-identification leaves where an identifier stood. */
const PLACEHOLDER = /\[[A-Z-]+\]/;
export const hasPlaceholder = (value: string | null | undefined): boolean => PLACEHOLDER.test(value ?? '');

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

export const clientTypeOf = (value: unknown): ClientType =>
  CLIENT_TYPES.some((type) => type.value === value) ? (value as ClientType) : 'individual';

/** The chart name the review opens with. Scrubbed text never offers its own placeholder as a name. */
export function initialChartName(draft: ChartDraft, mode: ScrubMode): string {
  const fields = draft.fields ?? {};
  const display = text(fields.displayName);
  if (mode === 'scrubbed') return text(draft.suggested_initials) || (hasPlaceholder(display) ? '' : display);
  const full = [text(fields.firstName), text(fields.lastName)].filter(Boolean).join(' ');
  return display || full || text(draft.client_name_suggestion);
}

export const initialConcerns = (draft: ChartDraft): string =>
  text(draft.draftSections?.presentingConcerns) || text(draft.fields?.presentingProblem);

/** A score can be imported only as an instrument the system scores, with a score in its range. */
export const importable = (score: FoundScore): boolean =>
  score.supported &&
  typeof score.total_score === 'number' &&
  (score.max_score === null || (score.total_score >= 0 && score.total_score <= score.max_score));

/** Keys stay the same for the same score, so a tick survives a re-render; inclusion starts from what can be imported. */
export function keyedScores(scores: readonly FoundScore[] | undefined): ReviewScore[] {
  return (scores ?? []).map((score, index) => ({
    ...score,
    key: [score.template_type || score.instrument, score.administered_at ?? '', score.total_score ?? '', index].join('|'),
    included: importable(score),
  }));
}

/** The scores sent with the chart: included, importable, and dated. */
export function scoresToImport(scores: readonly ReviewScore[]) {
  return scores
    .filter((score) => score.included && importable(score) && score.administered_at)
    .map((score) => ({
      template_type: score.template_type,
      total_score: score.total_score as number,
      administered_at: score.administered_at as string,
      notes: text(score.notes) || (score.instrument.toLowerCase() !== score.template_type.toLowerCase() ? score.instrument : ''),
    }));
}

export interface ReviewValues {
  chartName: string;
  clientType: ClientType;
  concerns: string;
  fields: DraftFields;
  sections: Record<string, string | undefined>;
}

/** The chart record of a new chart, or the proposed values for an existing one; empty values are null. */
export function chartRecordFrom(values: ReviewValues): Record<string, string | null> {
  const { fields, sections } = values;
  const pick = (...candidates: unknown[]) => candidates.map(text).find(Boolean) ?? null;
  const noPlaceholder = (value: unknown) => (hasPlaceholder(text(value)) ? null : pick(value));
  return {
    display_name: pick(values.chartName),
    first_name: noPlaceholder(fields.firstName),
    last_name: noPlaceholder(fields.lastName),
    client_type: values.clientType,
    gender: noPlaceholder(fields.gender),
    phone: noPlaceholder(fields.phone),
    email: noPlaceholder(fields.email),
    age_range: pick(fields.ageRange),
    referral_source: pick(fields.referralSource),
    living_situation: pick(fields.livingSituation),
    presenting_concerns: pick(values.concerns),
    client_overview: pick(sections.clientOverview),
    mental_health_history: pick(fields.mentalHealthHistory),
    medical_history: pick(fields.medicalHistory),
    medications: pick(fields.medications),
    diagnoses: pick(fields.diagnoses),
    substance_use: pick(fields.substanceUse),
    risk_screening: pick(fields.riskScreening, sections.riskAndSafety),
    family_social_history: pick(fields.familySocialHistory),
    trauma_history: pick(fields.traumaHistory),
    mental_status_observations: pick(fields.mentalStatusObservations, sections.clinicalObservations),
    strengths_protective_factors: pick(fields.strengthsProtectiveFactors),
    functional_impairments: pick(fields.functionalImpairments),
    treatment_goals: pick(fields.treatmentGoal),
  };
}

/** Fields that can be added to an existing chart, in the order they are listed. */
export const MERGE_FIELDS: { key: string; label: string; fillOnly?: true }[] = [
  { key: 'presenting_concerns', label: phrase('Presenting concerns') },
  { key: 'client_overview', label: phrase('Client overview') },
  { key: 'mental_health_history', label: phrase('Mental health history') },
  { key: 'medical_history', label: phrase('Medical history') },
  { key: 'medications', label: phrase('Medications') },
  { key: 'diagnoses', label: phrase('Diagnoses') },
  { key: 'substance_use', label: phrase('Substance use') },
  { key: 'risk_screening', label: phrase('Risk screening') },
  { key: 'family_social_history', label: phrase('Family & social history') },
  { key: 'trauma_history', label: phrase('Trauma history') },
  { key: 'mental_status_observations', label: phrase('Mental status observations') },
  { key: 'strengths_protective_factors', label: phrase('Strengths & protective factors') },
  { key: 'functional_impairments', label: phrase('Functional impairments') },
  { key: 'treatment_goals', label: phrase('Treatment goals') },
  { key: 'age_range', label: phrase('Age range'), fillOnly: true },
  { key: 'referral_source', label: phrase('Referral source'), fillOnly: true },
  { key: 'living_situation', label: phrase('Living situation'), fillOnly: true },
  { key: 'gender', label: phrase('Gender'), fillOnly: true },
  { key: 'phone', label: phrase('Phone'), fillOnly: true },
  { key: 'email', label: phrase('Email'), fillOnly: true },
];

export interface ProposedChange {
  key: string;
  label: string;
  kind: 'fill' | 'append';
  current: string;
  proposed: string;
}

/** What the documents would add to a chart: empty fields filled, longer texts extended, nothing said twice. */
export function proposedChanges(chart: PatientRecord, record: Record<string, string | null>): ProposedChange[] {
  const changes: ProposedChange[] = [];
  for (const { key, label, fillOnly } of MERGE_FIELDS) {
    const proposed = text(record[key]);
    if (!proposed) continue;
    const current = text(chart[key]);
    if (!current) changes.push({ key, label, kind: 'fill', current, proposed });
    else if (!fillOnly && !current.toLowerCase().includes(proposed.toLowerCase())) {
      changes.push({ key, label, kind: 'append', current, proposed });
    }
  }
  return changes;
}

/** "Dec 13, 2026": the stamp written above appended text. */
export const importStamp = (today: Date): string =>
  new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' }).format(today);

/** The body of the chart update: a fill is the new value, an append keeps the old text above a dated stamp. */
export function mergeBody(changes: readonly ProposedChange[], ticked: ReadonlySet<string>, today: Date): Record<string, string> {
  const body: Record<string, string> = {};
  for (const change of changes) {
    if (!ticked.has(change.key)) continue;
    body[change.key] =
      change.kind === 'fill' ? change.proposed : `${change.current}\n\n[Imported from documents ${importStamp(today)}]\n${change.proposed}`;
  }
  return body;
}

/** The review chat's changes, applied over the review as it stands. */
export interface ReviewUpdates {
  chart_name?: string;
  draftSections?: Record<string, string | undefined>;
  fields?: DraftFields;
  assessments?: FoundScore[];
}

export function applyUpdates(
  values: ReviewValues,
  scores: ReviewScore[],
  updates: ReviewUpdates | undefined,
): { values: ReviewValues; scores: ReviewScore[]; applied: boolean } {
  if (!updates) return { values, scores, applied: false };
  let applied = false;
  let next = values;
  if (text(updates.chart_name)) {
    next = { ...next, chartName: text(updates.chart_name) };
    applied = true;
  }
  if (updates.fields && Object.keys(updates.fields).length) {
    next = { ...next, fields: { ...next.fields, ...updates.fields } };
    applied = true;
  }
  if (updates.draftSections && Object.keys(updates.draftSections).length) {
    next = { ...next, sections: { ...next.sections, ...updates.draftSections } };
    if (text(updates.draftSections.presentingConcerns)) next = { ...next, concerns: text(updates.draftSections.presentingConcerns) };
    applied = true;
  }
  if (Array.isArray(updates.assessments)) return { values: next, scores: keyedScores(updates.assessments), applied: true };
  return { values: next, scores, applied };
}

/** The sections shown under "What else Nuvo pulled in", in order. */
export const EXTRA_SECTIONS: { key: string; label: string }[] = [
  { key: 'clientOverview', label: phrase('Client overview') },
  { key: 'historyContext', label: phrase('History & context') },
  { key: 'riskAndSafety', label: phrase('Risk & safety') },
  { key: 'clinicalObservations', label: phrase('Clinical observations') },
  { key: 'strengthsAndGoals', label: phrase('Strengths & goals') },
];

/** The facts the review chat reads: each document under its own header, cut to the limit. */
export function factsOf(analyses: readonly { name: string; facts: string }[], raw: readonly { name: string; text: string }[]): string {
  return [
    ...analyses.map((entry) => `===== ${entry.name} =====\n${entry.facts}`),
    ...raw.map((entry) => `===== ${entry.name} =====\n${entry.text.slice(0, 6000)}`),
  ]
    .join('\n\n')
    .slice(0, MAX_FACTS);
}
