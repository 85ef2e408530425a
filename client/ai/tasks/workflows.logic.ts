import { phrase, translate } from '../../core/i18n';
import { formatInstant, timeValue } from '../../core/lib/dates';

export interface WorkflowStep {
  step_number: number;
  description?: string | null;
  tool_name?: string | null;
  status?: string | null;
}

export interface Workflow {
  id: number;
  label?: string | null;
  status?: string | null;
  created_at?: string | null;
  current_step?: number | null;
  progress?: string | null;
  steps?: WorkflowStep[] | null;
  error_message?: string | null;
  failure_kind?: string | null;
}

export type WorkflowFilter = 'active' | 'all' | 'completed';

/** The list call's status: none for "active" and "all". */
export const filterQuery = (filter: WorkflowFilter): string => (filter === 'completed' ? '?status=completed' : '');

export const isLive = (workflow: Workflow) => workflow.status === 'running' || workflow.status === 'paused';

/** "Active" keeps running and paused ones even if the service sends others. */
export const shownWorkflows = (list: readonly Workflow[], filter: WorkflowFilter) =>
  filter === 'active' ? list.filter(isLive) : list.slice();

export function progressPercent(steps: readonly WorkflowStep[] | null | undefined): number {
  if (!steps || steps.length === 0) return 0;
  return Math.round((steps.filter((s) => s.status === 'completed').length / steps.length) * 100);
}

export function progressText(workflow: Workflow): string {
  if (workflow.progress) return workflow.progress;
  const steps = workflow.steps ?? [];
  return `${steps.filter((s) => s.status === 'completed').length}/${steps.length}`;
}

export const stepText = (step: WorkflowStep) => step.description || step.tool_name || '';

// ---------------------------------------------------------------------------------------------
// Standing orders.

export const CADENCES = ['daily', 'hourly', 'weekly', 'ongoing'] as const;
export type Cadence = (typeof CADENCES)[number];
export const CADENCE_LABELS: Record<Cadence, string> = {
  daily: phrase('Daily'),
  hourly: phrase('Hourly'),
  weekly: phrase('Weekly'),
  ongoing: phrase('Ongoing'),
};

export const WORKFLOW_KEYS = ['client_onboard', 'case_closure', 'quarterly_review', 'court_prep'] as const;
export type WorkflowKey = (typeof WORKFLOW_KEYS)[number];
export const WORKFLOW_LABELS: Record<WorkflowKey, string> = {
  client_onboard: phrase('Client onboarding'),
  case_closure: phrase('Case closure'),
  quarterly_review: phrase('Quarterly review'),
  court_prep: phrase('Court prep'),
};

export interface ActionConfig {
  create_task?: boolean;
  draft_outreach?: boolean;
  start_workflow?: string | false | null;
}

export interface Goal {
  id: number;
  title?: string | null;
  description?: string | null;
  cadence?: string | null;
  status?: string | null;
  latest_run?: { created_at?: string | null; outcome?: string | null; detail?: string | null } | null;
  action_config?: ActionConfig | null;
}

/** What is sent: null when nothing is set. */
export function actionConfigOf(form: { createTask: boolean; draftOutreach: boolean; workflow: WorkflowKey | null }): ActionConfig | null {
  const config: ActionConfig = {};
  if (form.createTask) config.create_task = true;
  if (form.draftOutreach) config.draft_outreach = true;
  if (form.workflow) config.start_workflow = form.workflow;
  return Object.keys(config).length > 0 ? config : null;
}

export function actionSummary(config: ActionConfig | null | undefined): string {
  const parts: string[] = [];
  if (config?.create_task) parts.push(translate('create task'));
  if (config?.draft_outreach) parts.push(translate('draft outreach'));
  if (config?.start_workflow) parts.push(translate('start workflow'));
  return parts.length === 0 ? translate('Alert only') : `${translate('Alert + ')}${parts.join(' + ')}`;
}

/** Month, day, hour and minute in US English, as the order's last check is written. */
export const checkedAt = (value: string | null | undefined) =>
  new Date(timeValue(value) ?? 0).toLocaleString('en-US', { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

// ---------------------------------------------------------------------------------------------
// The activity feed.

export interface ActivityItem {
  id: string | number;
  title?: string | null;
  created_at?: string | null;
  source?: string | null;
  status?: string | null;
}

const SOURCES: Record<string, string> = {
  assistant_action_audit: phrase('Tool call'),
  agent_action: phrase('Action'),
  workflow: phrase('Workflow'),
  workflow_step: phrase('Workflow step'),
  goal_run: phrase('Standing order'),
  scheduled_task: phrase('Scheduled task'),
  cost_event: phrase('AI call'),
};

export const sourceLabel = (source: string | null | undefined) => (source && SOURCES[source] ? translate(SOURCES[source]) : (source ?? ''));

export function statusText(status: string | null | undefined): string {
  const words = (status ?? '').replace(/_/g, ' ');
  return words ? words[0]!.toUpperCase() + words.slice(1) : '';
}

/** Rounded units; month and day from a week on. */
export function activityAge(createdAt: string | null | undefined, now: number = Date.now()): string {
  const at = timeValue(createdAt);
  if (at === null) return '';
  const seconds = Math.max(0, (now - at) / 1000);
  if (seconds < 60) return translate('just now');
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return translate('{n}m ago', { n: minutes });
  const hours = Math.round(seconds / 3600);
  if (hours < 24) return translate('{n}h ago', { n: hours });
  const days = Math.round(seconds / 86400);
  if (days < 7) return translate('{n}d ago', { n: days });
  return formatInstant(createdAt, { month: 'short', day: 'numeric' });
}
