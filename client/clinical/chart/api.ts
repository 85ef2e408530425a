import { apiFetch } from '../../core/api';
import { translate } from '../../core/i18n';
import { readDataStream } from '../../core/lib/dataStream';
import { failure } from '../patients/api';
import type { PatientRecord } from '../patients/types';
import type { SessionRecord } from '../sessions/types';
import type { CaseIntelligence, ChartHeaderData, Letter, LetterTemplate } from './types';

export const chartKeys = {
  chart: (id: number) => ['patients', 'chart', id] as const,
  header: (id: number) => ['patients', 'chart', id, 'header'] as const,
  intelligence: (id: number) => ['patients', 'chart', id, 'intelligence'] as const,
  letterTemplates: ['letters', 'templates'] as const,
};

export interface ChartData {
  record: PatientRecord;
  sessions: SessionRecord[];
}

export class ChartNotFound extends Error {
  override name = 'ChartNotFound';
}

async function json(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

/** The record and its sessions, requested together. */
export async function fetchChart(id: number, signal?: AbortSignal): Promise<ChartData> {
  const [recordResponse, sessionsResponse] = await Promise.all([
    apiFetch(`/patients/${id}`, { signal }),
    apiFetch(`/patients/${id}/sessions`, { signal }),
  ]);
  const record = (await json(recordResponse)) as PatientRecord | null;
  if (!recordResponse.ok || !record || typeof record !== 'object' || record.error) throw new ChartNotFound(translate('Client not found.'));
  const sessions = sessionsResponse.ok ? await json(sessionsResponse) : [];
  return { record, sessions: Array.isArray(sessions) ? (sessions as SessionRecord[]) : [] };
}

/** Optional panels: a failure shows nothing rather than breaking the chart. */
async function optional<T>(path: string, signal?: AbortSignal): Promise<T | null> {
  const response = await apiFetch(path, { signal });
  if (!response.ok) return null;
  return (await json(response)) as T | null;
}

export const fetchChartHeader = (id: number, signal?: AbortSignal) => optional<ChartHeaderData>(`/patients/${id}/chart-header`, signal);
export const fetchCaseIntelligence = (id: number, signal?: AbortSignal) => optional<CaseIntelligence>(`/patients/${id}/case-intelligence`, signal);

/** Streams the overview; `onText` sees the text so far. Null when the service refuses. */
export async function streamOverview(
  record: PatientRecord,
  sessions: SessionRecord[],
  onText: (text: string) => void,
  signal?: AbortSignal,
): Promise<string | null> {
  const response = await apiFetch('/ai/client-summary', {
    method: 'POST',
    body: JSON.stringify({ patientId: record.id, patient: record, sessions }),
    signal,
  });
  if (!response.ok) return null;
  return readDataStream(response, { onText, signal });
}

export async function saveOverview(record: PatientRecord, overview: string, signature: string): Promise<PatientRecord> {
  const response = await apiFetch(`/patients/${record.id}`, {
    method: 'PUT',
    body: JSON.stringify({ client_id: record.client_id, client_overview: overview.trim(), client_overview_signature: signature }),
  });
  if (!response.ok) throw await failure(response, 'Failed to save');
  return (await response.json()) as PatientRecord;
}

export async function saveProfile(id: number, body: Record<string, unknown>): Promise<PatientRecord> {
  const response = await apiFetch(`/patients/${id}`, { method: 'PUT', body: JSON.stringify(body) });
  if (!response.ok) throw await failure(response, 'Unable to save client profile.');
  return (await response.json()) as PatientRecord;
}

export async function promoteSample(id: number): Promise<PatientRecord> {
  const response = await apiFetch(`/patients/${id}/promote-sample`, { method: 'POST' });
  if (!response.ok) throw await failure(response, 'Could not promote sample case.');
  const body = (await json(response)) as { patient?: PatientRecord } | null;
  if (!body?.patient) throw new Error(translate('Could not promote sample case.'));
  return body.patient;
}

export async function fetchLetterTemplates(): Promise<LetterTemplate[]> {
  const response = await apiFetch('/ai/letters/templates');
  if (!response.ok) throw await failure(response, 'Failed to load templates');
  const body = (await json(response)) as { templates?: LetterTemplate[] } | LetterTemplate[] | null;
  const list = Array.isArray(body) ? body : body?.templates;
  return Array.isArray(list) ? list : [];
}

export async function generateLetter(patientId: number, templateId: string, options: Record<string, unknown>): Promise<Letter> {
  const response = await apiFetch('/ai/letters/generate', {
    method: 'POST',
    body: JSON.stringify({ patient_id: patientId, template_id: templateId, options }),
  });
  if (!response.ok) throw await failure(response, 'Generation failed');
  const body = (await json(response)) as { letter?: Letter } | Letter | null;
  const letter = body && 'letter' in body ? body.letter : (body as Letter | null);
  if (!letter || typeof letter.content !== 'string') throw new Error(translate('Generation failed'));
  return letter;
}

export async function updateLetter(letter: Letter, content: string, finalize: boolean): Promise<Letter> {
  const response = await apiFetch(`/ai/letters/${letter.id}`, {
    method: 'PUT',
    body: JSON.stringify(finalize ? { content, status: 'finalized' } : { content }),
  });
  if (!response.ok) throw await failure(response, finalize ? 'Could not finalize' : 'Could not save draft');
  const body = (await json(response)) as { letter?: Letter } | null;
  return body?.letter ?? { ...letter, content, status: finalize ? 'finalized' : letter.status };
}
