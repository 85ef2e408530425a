import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type {
  CohortItem,
  DraftGoal,
  GoalStatus,
  GoalSuggestion,
  PlanDraft,
  PlanGoal,
  PlanView,
  SharedTemplateView,
  TemplateFull,
  TemplateStructure,
  TemplateSummary,
} from './types';

export const planKeys = {
  plan: (patientId: number) => ['plans', 'plan', patientId] as const,
  templates: (scope: string, discipline: string, concern: string) => ['plans', 'templates', scope, discipline, concern] as const,
  template: (id: number) => ['plans', 'template', id] as const,
  cohort: ['plans', 'cohort'] as const,
  shared: (token: string) => ['plans', 'shared', token] as const,
  all: ['plans'] as const,
};

export const fetchPlan = (patientId: number, signal?: AbortSignal) =>
  getJson<PlanView>(`/treatment-plans/${patientId}`, { fallback: phrase('Unable to load treatment plan'), signal });

export const createPlan = (patientId: number, summary: string) =>
  sendJson<{ plan: { id: number } }>(
    'POST',
    '/treatment-plans',
    { patient_id: patientId, summary },
    { fallback: phrase('Could not create plan') },
  );

export const updateSummary = (planId: number, summary: string) =>
  sendJson('PUT', `/treatment-plans/${planId}`, { summary }, { fallback: phrase('Could not save the summary') });

export const draftPlan = (patientId: number) =>
  sendJson<PlanDraft>('POST', `/treatment-plans/${patientId}/draft`, undefined, { fallback: phrase('Could not generate draft') });

export const addGoal = (planId: number, goal: DraftGoal) =>
  sendJson<PlanGoal>(
    'POST',
    `/treatment-plans/${planId}/goals`,
    {
      goal_text: goal.goal_text,
      target_metric: goal.target_metric || null,
      linked_assessment_type: goal.linked_assessment_type || null,
      interventions: goal.interventions ?? [],
    },
    { fallback: phrase('Could not add goal') },
  );

export const updateGoal = (planId: number, goalId: number, body: { status: GoalStatus } | { goal_text: string; target_metric: string }) =>
  sendJson<PlanGoal>('PUT', `/treatment-plans/${planId}/goals/${goalId}`, body, { fallback: phrase('Could not update the goal') });

export const removeGoal = (planId: number, goalId: number) =>
  sendJson('DELETE', `/treatment-plans/${planId}/goals/${goalId}`, undefined, { fallback: phrase('Could not remove the goal') });

export const fillGoal = (planId: number, goalId: number) =>
  sendJson<GoalSuggestion>('POST', `/treatment-plans/${planId}/goals/${goalId}/fill-with-ai`, undefined, {
    fallback: phrase('Could not personalize this goal'),
  });

export const reviewPlan = (planId: number) =>
  sendJson('POST', `/treatment-plans/${planId}/review`, undefined, { fallback: phrase('Could not mark the plan reviewed') });

export const signPlan = (planId: number, signerName: string, signature: string) =>
  sendJson(
    'POST',
    `/treatment-plans/${planId}/sign`,
    { signer_name: signerName, signature },
    { fallback: phrase('Could not sign the plan') },
  );

export const unlockPlan = (planId: number) =>
  sendJson('POST', `/treatment-plans/${planId}/unlock`, undefined, { fallback: phrase('Could not unlock the plan') });

export const newVersion = (planId: number) =>
  sendJson('POST', `/treatment-plans/${planId}/new-version`, undefined, { fallback: phrase('Could not create a new version') });

export const applyTemplate = (planId: number, templateId: number) =>
  sendJson<{ added: number }>(
    'POST',
    `/treatment-plans/${planId}/apply-template`,
    { template_id: templateId },
    { fallback: phrase('Could not apply template') },
  );

export function fetchTemplates(query: { scope: string; discipline?: string | null; concern?: string | null }, signal?: AbortSignal) {
  const params = new URLSearchParams({ scope: query.scope });
  if (query.discipline) params.set('discipline', query.discipline);
  if (query.concern) params.set('concern', query.concern);
  return getJson<{ templates: TemplateSummary[] }>(`/treatment-plan-templates?${params}`, {
    fallback: phrase('Could not load templates'),
    signal,
  });
}

export const fetchTemplate = (id: number, signal?: AbortSignal) =>
  getJson<{ template: TemplateFull }>(`/treatment-plan-templates/${id}`, { fallback: phrase('Could not load template'), signal });

export interface TemplateDraftFields {
  name: string;
  presenting_concern: string;
  discipline: string | null;
  structure_type: string;
  description: string;
  structure_json: TemplateStructure;
}

export const saveTemplate = (id: number | null, fields: TemplateDraftFields) =>
  id === null
    ? sendJson<{ template: TemplateFull }>('POST', '/treatment-plan-templates', fields, { fallback: phrase('Could not save template') })
    : sendJson<{ template: TemplateFull }>('PATCH', `/treatment-plan-templates/${id}`, fields, {
        fallback: phrase('Could not save template'),
      });

export const archiveTemplate = (id: number) =>
  sendJson('DELETE', `/treatment-plan-templates/${id}`, undefined, { fallback: phrase('Could not archive') });

export const shareTemplate = (id: number) =>
  sendJson<{ share_url: string }>('POST', `/treatment-plan-templates/${id}/share`, undefined, { fallback: phrase('Could not share') });

export const unshareTemplate = (id: number) =>
  sendJson('POST', `/treatment-plan-templates/${id}/unshare`, undefined, { fallback: phrase('Could not unshare') });

export const generateTemplate = (body: { presenting_concern: string; discipline: string | null; structure_type: string; notes: string }) =>
  sendJson<{ draft: TemplateDraftFields; source: string }>('POST', '/treatment-plan-templates/generate', body, {
    fallback: phrase('Could not generate draft'),
  });

export const fetchCohort = (signal?: AbortSignal) =>
  getJson<{ templates: CohortItem[]; reason: string | null }>('/treatment-plan-templates/cohort?limit=20', {
    fallback: phrase('Could not load cohort feed'),
    signal,
  });

export const fetchShared = (token: string, signal?: AbortSignal) =>
  getJson<SharedTemplateView>(`/treatment-plan-templates/shared/${encodeURIComponent(token)}`, {
    fallback: phrase('Could not load shared template'),
    signal,
  });

export const cloneShared = (token: string) =>
  sendJson<{ template_id: number }>('POST', `/treatment-plan-templates/shared/${encodeURIComponent(token)}/clone`, undefined, {
    fallback: phrase('Could not save template'),
  });
