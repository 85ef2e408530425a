export const FIELD_KEYS = [
  'firstName',
  'lastName',
  'displayName',
  'gender',
  'phone',
  'email',
  'caseType',
  'ageRange',
  'referralSource',
  'livingSituation',
  'presentingProblem',
  'mentalHealthHistory',
  'medicalHistory',
  'medications',
  'diagnoses',
  'substanceUse',
  'riskScreening',
  'familySocialHistory',
  'traumaHistory',
  'mentalStatusObservations',
  'strengthsProtectiveFactors',
  'functionalImpairments',
  'treatmentGoal',
] as const;
export type FieldKey = (typeof FIELD_KEYS)[number];
export type DraftFields = Partial<Record<FieldKey, string>>;

/** The shape of a chart draft: its fields, sections, found scores and document analysis. */

export const SECTION_KEYS = [
  'presentingConcerns',
  'clientOverview',
  'historyContext',
  'riskAndSafety',
  'clinicalObservations',
  'strengthsAndGoals',
] as const;
export type SectionKey = (typeof SECTION_KEYS)[number];
export type DraftSections = Partial<Record<SectionKey, string>>;

export interface FoundScore {
  instrument: string;
  template_type: string;
  total_score: number | null;
  max_score: number | null;
  severity_label: string | null;
  /** YYYY-MM-DD when the record says when; null when it does not (never guessed). */
  administered_at: string | null;
  notes: string;
  supported: boolean;
}

export interface ChartDraft {
  fields: DraftFields;
  draftSections: DraftSections;
  assessments: FoundScore[];
  client_name_suggestion: string;
  extractedText: string;
  sourceName: string;
}

export interface Analysis {
  name: string;
  doc_type: string;
  facts: string;
  client_name_hint: string;
  assessments: FoundScore[];
}

/** Fields that hold one value; a second document never adds a second phone or name. */
export const MAX_FIELD = 4000;
