import { phrase, translate } from '../../core/i18n';
import type { DraftGoal, GoalStatus, LinkedMeasure, PlanDraft, PlanGoal, TemplateStructure, TemplateSummary } from './types';

export const MEASURE_OPTIONS: { value: LinkedMeasure; label: string }[] = [
  { value: '', label: phrase('No assessment link') },
  { value: 'phq9', label: phrase('PHQ-9 (depression)') },
  { value: 'gad7', label: phrase('GAD-7 (anxiety)') },
  { value: 'pcl5', label: phrase('PCL-5 (PTSD)') },
];

export const GOAL_STATUSES: GoalStatus[] = ['active', 'in_progress', 'met'];

export const STATUS_LABELS: Record<string, string> = {
  active: phrase('active'),
  in_progress: phrase('in progress'),
  met: phrase('met'),
  open: phrase('open'),
  signed: phrase('signed'),
  archived: phrase('archived'),
};

/** A service word shown with its underscores as blanks, translated when the table knows it. */
export function wordLabel(value: string | null | undefined): string {
  if (!value) return '';
  return STATUS_LABELS[value] ? translate(STATUS_LABELS[value]) : value.replace(/_/g, ' ');
}

export function measureLabel(value: string | null | undefined): string {
  const option = MEASURE_OPTIONS.find((o) => o.value === (value ?? ''));
  return translate(option?.label ?? MEASURE_OPTIONS[0]!.label);
}

export function goalTitle(goal: Pick<PlanGoal, 'goal_text' | 'title'>): string {
  return goal.goal_text?.trim() || goal.title?.trim() || translate('Goal');
}

/** Both values known: the bar can be drawn. Fewer than two scores leave it to the service's sentence. */
export function hasProgress(
  goal: PlanGoal,
): goal is PlanGoal & { baseline_value: number; current_value: number; progress_percent: number } {
  return (
    Boolean(goal.linked_assessment_type) && goal.baseline_value !== null && goal.current_value !== null && goal.progress_percent !== null
  );
}

/** "−12" / "+4" / "0": the sign always shown, since lower is better on every linkable measure. */
export function changeText(change: number | null): string {
  if (change === null) return '';
  return change > 0 ? `+${change}` : change < 0 ? `−${Math.abs(change)}` : '0';
}

/** The overview card's line for the first goal. */
export function cardProgressLine(goal: PlanGoal): string | null {
  if (!hasProgress(goal)) return null;
  return translate('Baseline {baseline} → now {current} → target {target}', {
    baseline: goal.baseline_value,
    current: goal.current_value,
    target: goal.target_metric || '—',
  });
}

export interface DraftApi {
  createPlan(summary: string): Promise<number>;
  addGoal(planId: number, goal: DraftGoal): Promise<unknown>;
}

/**
 * Applies a reviewed draft: a plan is created first only when there is none, then the goals are
 * posted one after another so they keep the draft's order. A failure part way stops there; what
 * was added stays, and the caller reloads to show it.
 */
export async function applyDraft(draft: PlanDraft, planId: number | null, api: DraftApi): Promise<number> {
  const id = planId ?? (await api.createPlan(draft.summary));
  for (const goal of draft.goals) {
    await api.addGoal(id, {
      goal_text: goal.goal_text,
      target_metric: goal.target_metric || null,
      linked_assessment_type: goal.linked_assessment_type || null,
      interventions: goal.interventions ?? [],
    });
  }
  return id;
}

export const CONCERN_LABELS: Record<string, string> = {
  bereavement: phrase('Bereavement'),
  mdd: phrase('Major depression'),
  gad: phrase('Generalized anxiety'),
  ptsd: phrase('Trauma / PTSD'),
  adjustment: phrase('Adjustment'),
  sud: phrase('Substance use'),
  couples_communication: phrase('Couples'),
  child_behavioral: phrase('Child behavioral'),
};

export function concernLabel(key: string | null | undefined): string {
  if (!key) return translate('General');
  return CONCERN_LABELS[key] ? translate(CONCERN_LABELS[key]) : key.replace(/_/g, ' ');
}

export const DISCIPLINE_LABELS: Record<string, string> = {
  mft: phrase('MFT'),
  msw: phrase('MSW'),
  counseling: phrase('Counseling'),
  psychology: phrase('Psychology'),
};

export function disciplineLabel(key: string | null | undefined): string {
  return key && DISCIPLINE_LABELS[key] ? translate(DISCIPLINE_LABELS[key]) : translate('Any');
}

export const STRUCTURE_LABELS: Record<string, string> = {
  three_phase: phrase('Three phase'),
  six_session: phrase('Six session'),
  custom: phrase('Custom'),
};

/** Case-insensitive search over name, description and concern (its key and its label). */
export function filterTemplates<T extends Pick<TemplateSummary, 'name' | 'description' | 'presenting_concern'>>(
  list: readonly T[],
  search: string,
): T[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...list];
  return list.filter((t) =>
    [t.name, t.description, t.presenting_concern ?? '', concernLabel(t.presenting_concern)].some((text) =>
      text.toLowerCase().includes(needle),
    ),
  );
}

export const SECTIONS = ['diversity', 'strengths', 'barriers'] as const;

/** A new template's scaffold: three phases, the first with one example goal. */
export function newStructure(): TemplateStructure {
  return {
    phases: [
      {
        key: 'early',
        label: 'Early',
        description: 'Stabilize and set focus.',
        goals: [
          {
            text_placeholder: '[Client] will [change] to reduce [symptom].',
            measure_placeholder: 'Able to sustain [behavior] for [duration].',
            interventions: ['Psychoeducation', 'Skill practice in session'],
          },
        ],
      },
      { key: 'working', label: 'Working', description: 'Build change processes.', goals: [] },
      { key: 'closing', label: 'Closing', description: 'Maintain gains and plan next steps.', goals: [] },
    ],
    required_sections: [],
  };
}

/** What is saved: blank keys and labels filled by position, blank goals and interventions dropped, all sections when none ticked. */
export function normalizeStructure(structure: TemplateStructure): TemplateStructure {
  return {
    phases: structure.phases.map((phase, index) => ({
      key: phase.key.trim() || `phase_${index + 1}`,
      label: phase.label.trim() || `Phase ${index + 1}`,
      description: phase.description.trim(),
      goals: phase.goals
        .map((goal) => ({
          text_placeholder: goal.text_placeholder.trim(),
          measure_placeholder: goal.measure_placeholder.trim(),
          interventions: goal.interventions.map((i) => String(i).trim()).filter(Boolean),
        }))
        .filter((goal) => goal.text_placeholder !== ''),
    })),
    required_sections: structure.required_sections.length > 0 ? [...structure.required_sections] : [...SECTIONS],
  };
}
