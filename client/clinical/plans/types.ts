/** A chart's treatment plan as the service sends it. */
export type GoalStatus = 'active' | 'in_progress' | 'met';
export type LinkedMeasure = 'phq9' | 'gad7' | 'pcl5' | '';

export interface PlanGoal {
  id: number;
  goal_text?: string | null;
  /** Older goals carry their text here. */
  title?: string | null;
  target_metric: string | null;
  linked_assessment_type: LinkedMeasure | null;
  status: GoalStatus;
  interventions: string[];
  met_at: string | null;
  baseline_value: number | null;
  current_value: number | null;
  change: number | null;
  progress_percent: number | null;
  score_count: number;
  progress_note: string | null;
}

export interface Plan {
  id: number;
  status: 'open' | 'signed' | 'archived';
  summary: string;
  signed_at: string | null;
  last_reviewed_at: string | null;
  review_due_date: string | null;
  start_date: string;
  end_date: string | null;
  created_at: string;
}

export interface PlanRevision {
  id: number;
  revision_num: number;
  change_kind: string;
  change_detail: string;
  created_at: string;
}

export interface ArchivedPlan extends Plan {
  signed_by_name: string | null;
  goals: PlanGoal[];
}

export interface PlanView {
  plan: Plan | null;
  goals: PlanGoal[];
  revisions: PlanRevision[];
  review_due: boolean;
  signed_by_name: string | null;
  archived_plans: ArchivedPlan[];
  legacy_treatment_goals: string | null;
  today: string;
}

export interface DraftGoal {
  goal_text: string;
  target_metric: string | null;
  linked_assessment_type: LinkedMeasure | null;
  interventions?: string[];
}

export interface PlanDraft {
  summary: string;
  goals: DraftGoal[];
  source: 'ai' | 'template' | string;
}

export interface GoalSuggestion {
  goal_text: string;
  target_metric: string;
  source: 'ai' | 'fallback' | string;
  hint: string;
}

export interface TemplateGoal {
  text_placeholder: string;
  measure_placeholder: string;
  interventions: string[];
}
export interface TemplatePhase {
  key: string;
  label: string;
  description: string;
  goals: TemplateGoal[];
}
export interface TemplateStructure {
  phases: TemplatePhase[];
  required_sections: string[];
}

export interface TemplateSummary {
  id: number;
  name: string;
  description: string;
  presenting_concern: string | null;
  discipline: string | null;
  structure_type: string;
  scope: 'system' | 'therapist';
  phase_count: number;
  goal_count: number;
  apply_count: number;
  is_shared: boolean;
  cloned_from_name: string | null;
}

export interface TemplateFull extends TemplateSummary {
  structure_json: TemplateStructure;
}

export interface CohortItem {
  template_id: number;
  share_token: string;
  name: string;
  description: string;
  presenting_concern: string | null;
  discipline: string | null;
  clone_count: number;
  apply_count: number;
  shared_by_name: string;
  training_program: string | null;
  phase_count: number;
  goal_count: number;
  already_cloned: boolean;
}

export interface SharedTemplateView {
  template: TemplateFull;
  source: { display_name: string; training_program: string | null };
  is_owner: boolean;
  already_cloned: boolean;
}
