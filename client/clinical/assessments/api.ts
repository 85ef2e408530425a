import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { InstrumentDefinition } from './scoring';
import type { AssessmentLink, AssessmentRecord, Checkin, CreatedLink, Response } from './types';

export const assessmentKeys = {
  templates: ['assessments', 'templates'] as const,
  client: (patientId: number) => ['assessments', 'client', patientId] as const,
  links: (patientId: number) => ['assessments', 'links', patientId] as const,
  checkins: (patientId: number) => ['assessments', 'checkins', patientId] as const,
};

export function fetchTemplates(signal?: AbortSignal): Promise<InstrumentDefinition[]> {
  return getJson<InstrumentDefinition[]>('/assessments/templates', { fallback: phrase('Loading assessment details...'), signal });
}

export function fetchAssessments(patientId: number, signal?: AbortSignal): Promise<AssessmentRecord[]> {
  return getJson<AssessmentRecord[]>(`/assessments?patient_id=${patientId}`, { fallback: phrase('Unable to load assessments.'), signal });
}

export interface AdministerBody {
  patient_id: number;
  template_type: string;
  responses: Response[];
  notes?: string;
  member_label?: string;
}

export function administer(body: AdministerBody): Promise<AssessmentRecord> {
  return sendJson<AssessmentRecord>('POST', '/assessments', body, { fallback: phrase('Could not submit.') });
}

export function createLink(body: {
  patient_id: number;
  template_type: string;
  member_label?: string;
  expires_days: number;
  send_now?: boolean;
}): Promise<CreatedLink> {
  return sendJson<CreatedLink>('POST', '/assessments/links', body, { fallback: phrase('Unable to create link.') });
}

export function fetchLinks(patientId: number, signal?: AbortSignal): Promise<AssessmentLink[]> {
  return getJson<AssessmentLink[]>(`/assessments/links?patient_id=${patientId}`, { fallback: phrase('Unable to load links.'), signal });
}

export function revokeLink(id: number): Promise<unknown> {
  return sendJson('DELETE', `/assessments/links/${id}`, undefined, {
    fallback: phrase('Unable to revoke the link.'),
  });
}

export const DEFAULT_CHECKIN_MESSAGE = 'How are you feeling today? A quick check-in from your clinician.';

export function createCheckin(body: { patient_id: number; message: string; send_now: boolean }): Promise<CreatedLink> {
  return sendJson<CreatedLink>('POST', '/assessments/checkin', body, { fallback: phrase('Failed to send') });
}

/** From the small-screen chart: the standard message, by the client's own channel. */
export function sendCheckinByPreference(patientId: number): Promise<CreatedLink> {
  return sendJson<CreatedLink>('POST', `/patients/${patientId}/send-checkin`, undefined, { fallback: phrase('Failed to send') });
}

export function fetchCheckins(patientId: number, signal?: AbortSignal): Promise<Checkin[]> {
  return getJson<Checkin[]>(`/assessments/checkin?patient_id=${patientId}`, { fallback: phrase('Unable to load check-ins.'), signal });
}

export function dismissCheckin(id: number, dismissed: boolean): Promise<unknown> {
  return sendJson('PATCH', `/assessments/checkin/${id}/dismiss`, { dismissed }, { fallback: phrase('Failed to save') });
}
