import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type {
  Adherence,
  CaseloadRow,
  ClientProgress,
  DigestPreview,
  OutcomeAlert,
  OverdueReminder,
  PracticeStats,
  SupervisionNote,
  SupervisionNoteType,
} from './types';

export const outcomeKeys = {
  progress: (patientId: number) => ['outcomes', 'progress', patientId] as const,
  practice: ['outcomes', 'practice'] as const,
  trend: ['outcomes', 'trend'] as const,
  adherence: ['outcomes', 'adherence'] as const,
  alerts: ['outcomes', 'alerts'] as const,
  overdue: ['outcomes', 'overdue'] as const,
  caseload: ['outcomes', 'caseload'] as const,
  supervision: (patientId: number) => ['outcomes', 'supervision', patientId] as const,
};

const load = (message: string) => ({ fallback: message });

export const fetchProgress = (patientId: number, signal?: AbortSignal) =>
  getJson<ClientProgress>(`/assessments/progress/${patientId}`, { ...load(phrase('Unable to load progress.')), signal });
export const fetchPractice = () => getJson<PracticeStats>('/assessments/practice', load(phrase('Practice overview failed to load')));
export const fetchPracticeTrend = () =>
  getJson<{ trend: { label: string; phq9: number | null; gad7: number | null }[] }>(
    '/assessments/practice-trend',
    load(phrase('Unable to load progress.')),
  );
export const fetchAdherence = () => getJson<Adherence>('/assessments/mbc-adherence', load(phrase('Unable to load progress.')));
export const fetchAlerts = () => getJson<OutcomeAlert[]>('/assessments/alerts', load(phrase('Unable to load alerts.')));
export const fetchOverdue = () => getJson<OverdueReminder[]>('/assessments/overdue', load(phrase('Unable to load alerts.')));

/** The caseload arrives as an array, or inside "caseload" or "rows". */
export async function fetchCaseload(): Promise<CaseloadRow[]> {
  const body = await getJson<unknown>('/assessments/caseload', load(phrase("Couldn't load outcomes.")));
  if (Array.isArray(body)) return body as CaseloadRow[];
  const inner =
    body && typeof body === 'object'
      ? ((body as { caseload?: unknown; rows?: unknown }).caseload ?? (body as { rows?: unknown }).rows)
      : null;
  return Array.isArray(inner) ? (inner as CaseloadRow[]) : [];
}

export const previewDigest = () =>
  sendJson<DigestPreview>('POST', '/digest/preview', {}, load(phrase('The digest preview could not be made.')));

export const markAlertRead = (id: number) => sendJson('PATCH', `/assessments/alerts/${id}/read`, {}, load(phrase('Failed to save')));
export const deleteAlert = (id: number) => sendJson('DELETE', `/assessments/alerts/${id}`, undefined, load(phrase('Failed to save')));

export const fetchSupervisionNotes = (patientId: number, signal?: AbortSignal) =>
  getJson<SupervisionNote[]>(`/assessments/supervision/${patientId}`, {
    ...load(phrase('Supervision notes could not load.')),
    signal,
  });
export const addSupervisionNote = (input: { patient_id: number; note_type: SupervisionNoteType; note_text: string }) =>
  sendJson<SupervisionNote>('POST', '/assessments/supervision', input, load(phrase('Failed to save')));
export const deleteSupervisionNote = (id: number) =>
  sendJson('DELETE', `/assessments/supervision/${id}`, undefined, load(phrase('The note could not be deleted.')));
