import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { RiskLevel } from './risk.logic';
import type {
  Board,
  History,
  NssiContent,
  NssiRecord,
  PlanContent,
  Resources,
  RiskLevels,
  SafeTContent,
  SafeTRecord,
  SafetyPlan,
  WorkflowAnswer,
} from './types';

export const riskKeys = {
  levels: (patientId: number) => ['risk', 'levels', patientId] as const,
  safeT: (patientId: number) => ['risk', 'safe-t', patientId] as const,
  nssi: (patientId: number) => ['risk', 'nssi', patientId] as const,
  plan: (patientId: number) => ['risk', 'plan', patientId] as const,
  resources: (patientId: number) => ['risk', 'resources', patientId] as const,
  workflow: (patientId: number) => ['risk', 'workflow', patientId] as const,
  board: ['risk', 'board'] as const,
};

export const fetchLevels = (patientId: number, signal?: AbortSignal) =>
  getJson<RiskLevels>(`/crisis/risk-levels/${patientId}`, { fallback: phrase('Unable to load risk level'), signal });
export const recordLevel = (body: { patient_id: number; level: RiskLevel; rationale: string; source_assessment_id: number | null }) =>
  sendJson('POST', '/crisis/risk-levels', body, { fallback: phrase('Could not record the risk level') });

export const fetchSafeT = (patientId: number, signal?: AbortSignal) =>
  getJson<History<SafeTRecord>>(`/crisis/safe-t/${patientId}`, { fallback: phrase('Unable to load SAFE-T'), signal });
export const saveSafeT = (body: { patient_id: number; content: SafeTContent; risk_level: RiskLevel | null; clinical_note: string }) =>
  sendJson<Omit<SafeTRecord, 'risk_level'> & { risk_level?: { level?: string } | string | null }>(
    'POST',
    '/crisis/safe-t',
    { ...body, risk_level: body.risk_level ?? undefined },
    { fallback: phrase('Could not save SAFE-T') },
  );

export const fetchNssi = (patientId: number, signal?: AbortSignal) =>
  getJson<History<NssiRecord>>(`/crisis/nssi/${patientId}`, { fallback: phrase('Unable to load NSSI assessment'), signal });
export const saveNssi = (body: { patient_id: number; content: NssiContent; clinical_note: string }) =>
  sendJson<NssiRecord>('POST', '/crisis/nssi', body, { fallback: phrase('Could not save NSSI assessment') });

export const fetchPlan = (patientId: number, signal?: AbortSignal) =>
  getJson<{ plan: SafetyPlan | null; patient_age: number | null }>(`/crisis/safety-plans/${patientId}`, {
    fallback: phrase('Unable to load safety plan'),
    signal,
  });
export function savePlan(
  patientId: number,
  planId: number | null,
  body: { language: 'en' | 'es'; is_minor: boolean; content: PlanContent },
) {
  return planId === null
    ? sendJson<{ plan: SafetyPlan }>(
        'POST',
        '/crisis/safety-plans',
        { patient_id: patientId, ...body },
        { fallback: phrase('Could not save safety plan') },
      )
    : sendJson<{ plan: SafetyPlan }>('PUT', `/crisis/safety-plans/${planId}`, body, { fallback: phrase('Could not save safety plan') });
}
export const reviewPlan = (planId: number) =>
  sendJson<{ plan: SafetyPlan }>('POST', `/crisis/safety-plans/${planId}/review`, {}, { fallback: phrase('Could not mark reviewed') });

export const fetchResources = (patientId: number, signal?: AbortSignal) =>
  getJson<Resources>(`/patients/${patientId}/emergency-resources`, { fallback: phrase('Could not load local resources.'), signal });
export const saveResources = (patientId: number, body: { resources: Record<string, string>; residence_state: string }) =>
  sendJson<Resources>('PUT', `/patients/${patientId}/emergency-resources`, body, { fallback: phrase('Could not save.') });

export const fetchWorkflow = (patientId: number, signal?: AbortSignal) =>
  getJson<WorkflowAnswer>(`/crisis/workflow/${patientId}`, { fallback: phrase('Unable to load crisis workflow'), signal });
export const startWorkflow = (patientId: number) =>
  sendJson<WorkflowAnswer>(
    'POST',
    '/crisis/workflow/start',
    { patient_id: patientId, trigger_source: 'manual' },
    { fallback: phrase('Could not start workflow') },
  );
export const advanceWorkflow = (workflowId: number, body: Record<string, unknown>) =>
  sendJson<WorkflowAnswer>('POST', `/crisis/workflow/${workflowId}/advance`, body, { fallback: phrase('Could not update workflow') });
export const resolveWorkflow = (workflowId: number) =>
  sendJson<WorkflowAnswer>('POST', `/crisis/workflow/${workflowId}/resolve`, {}, { fallback: phrase('Could not resolve workflow') });

export const fetchBoard = (signal?: AbortSignal) =>
  getJson<Board>('/patients/acuity-board', { fallback: phrase('Could not load high-acuity board.'), signal });
