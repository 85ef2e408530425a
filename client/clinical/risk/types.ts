import type { RiskLevel, Stage } from './risk.logic';
import type { CurrentRisk } from '../../core/ui/currentRisk';

export interface LevelEntry {
  id: number;
  level: RiskLevel | string;
  rationale: string;
  set_at: string;
  source_assessment_id: number | null;
  set_by?: string | null;
}

export interface Suggestion {
  level: RiskLevel | string;
  source_type: 'cssrs' | 'asq' | string;
  source_assessment_id: number;
  administered_at: string;
  severity_level: string | null;
}

export interface RiskLevels {
  current: LevelEntry | null;
  history: LevelEntry[];
  suggestion: Suggestion | null;
}

export interface SafeTRecord {
  id: number;
  content: SafeTContent;
  risk_level: RiskLevel | null;
  intensity_total: number;
  clinical_note: string;
  administered_at: string;
}

export type Flags = Record<string, boolean>;

export interface SafeTContent {
  ideation: Record<string, 'yes' | 'no'>;
  behavior_lifetime?: 'yes' | 'no';
  behavior_past_3mo?: 'yes' | 'no';
  activating_events: Flags;
  treatment_history: Flags;
  clinical_status: Flags;
  lethal_means_access?: 'yes' | 'no' | 'unknown';
  lethal_means_note: string;
  protective_internal: Flags;
  protective_external: Flags;
  intensity: Record<string, number | null>;
}

export interface NssiContent {
  forms: Flags;
  forms_other: string;
  functions: Record<string, number | null>;
  functions_other: string;
  suicide_primary?: 'yes' | 'no' | 'unsure';
  last_time?: string;
  likelihood_again?: string;
  total_occasions?: string;
  estimate_total?: number | null;
  days_past_year?: number | null;
  age_first?: number | null;
  age_last?: number | null;
  locations: Flags;
  locations_other: string;
  habituation: Record<string, number | null>;
  interference: Flags;
  no_interference?: boolean;
}

export interface NssiRecord {
  id: number;
  content: NssiContent;
  severity: RiskLevel | null;
  forms_count: number;
  last_occurrence: string | null;
  suicidal_function: boolean;
  clinical_note: string;
  administered_at: string;
}

export interface History<T> {
  latest: T | null;
  history: T[];
}

export interface PlanContent {
  client_name?: string;
  counselor_name?: string;
  parent_name?: string;
  feelings?: Flags;
  other_feelings?: string;
  thoughts?: string;
  triggers?: string;
  harmful_behaviors?: string;
  worst_time?: string;
  reasons_not_to_live?: string;
  reasons_for_living?: string;
  future_plans?: string;
  coping_strategies?: Flags;
  additional_coping?: string;
  coping_with_triggers?: string;
  supportive_people?: string;
  contacts?: Record<string, { name?: string; phone?: string }>;
  means_to_secure?: Flags;
  other_safety_steps?: string;
  agreement_ack?: boolean;
  caretaker_supports?: string;
  caretaker_means_secured?: Flags;
  caretaker_other?: string;
  caretaker_ack?: boolean;
}

export interface SafetyPlan {
  id: number;
  language: 'en' | 'es';
  is_minor: boolean;
  content: PlanContent;
  reviewed_at: string | null;
}

export interface Resources {
  resources: Record<string, string>;
  residence_state: string;
  verified_on: string | null;
  stale: boolean;
  national_default?: { value?: string } | null;
}

export interface Workflow {
  id: number;
  status: 'open' | 'resolved';
  stage: Stage;
  created_at: string;
  resolved_at: string | null;
  trigger_source: string;
  supervisor_reviewed_at: string | null;
  supervisor_reviewed_by: string | null;
  follow_up_task_id: number | null;
}

export interface WorkflowAnswer {
  workflow: Workflow | null;
  context: { is_pre_licensed: boolean; next_action: { label: string; instruction: string } | null };
}

export interface BoardItem {
  patient_id: number;
  client: string;
  highest: 'high' | 'medium' | 'watch' | string;
  /** The client's one current risk, the same value the chart and caseload show. */
  current_risk?: CurrentRisk | null;
  reason_count: number;
  last_signal_at: string | null;
  reasons: { reason: string; detail: string; severity: string; at: string | null }[];
}

export interface Board {
  total: number;
  high: number;
  items: BoardItem[];
}

export interface ScreenResource {
  name: string;
  phone: string | null;
  text: string | null;
  available: string;
  description: string;
  url: string | null;
}

export interface ScreenResult {
  highDanger: boolean;
  reason: string;
  guidance: string;
  resources: Record<'hotlines' | 'safety_planning' | 'legal_protection' | 'shelter' | 'financial', ScreenResource[]>;
}
