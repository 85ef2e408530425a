import { apiFetch, getJson, readBody, refusal, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { readDataStream } from '../../core/lib/dataStream';
import type { PatientRecord } from '../patients';
import type { SessionRecord } from '../sessions';
import type { CaseIntelligence, ChartHeaderData, Letter, LetterTemplate } from './types';

export const chartKeys = {
  chart: (id: number) => ['patients', 'chart', id] as const,
  header: (id: number) => ['patients', 'chart', id, 'header'] as const,
  intelligence: (id: number) => ['patients', 'chart', id, 'intelligence'] as const,
  letterTemplates: ['letters', 'templates'] as const,
  letters: (patientId: number) => ['letters', 'saved', patientId] as const,
  members: (id: number) => ['patients', 'chart', id, 'members'] as const,
};

export interface ChartData {
  record: PatientRecord;
  sessions: SessionRecord[];
}

export class ChartNotFound extends Error {
  override name = 'ChartNotFound';
}

/** The record and its sessions, requested together. */
export async function fetchChart(id: number, signal?: AbortSignal): Promise<ChartData> {
  const [recordResponse, sessionsResponse] = await Promise.all([
    apiFetch(`/patients/${id}`, { signal }),
    apiFetch(`/patients/${id}/sessions`, { signal }),
  ]);
  const record = (await readBody(recordResponse)) as PatientRecord | null;
  if (!recordResponse.ok || !record || typeof record !== 'object' || record.error) throw new ChartNotFound(translate('Client not found.'));
  const sessions = sessionsResponse.ok ? await readBody(sessionsResponse) : [];
  return { record, sessions: Array.isArray(sessions) ? (sessions as SessionRecord[]) : [] };
}

/** Optional panels: a failure shows nothing rather than breaking the chart. */
async function optional<T>(path: string, signal?: AbortSignal): Promise<T | null> {
  const response = await apiFetch(path, { signal });
  if (!response.ok) return null;
  return (await readBody(response)) as T | null;
}

export const fetchChartHeader = (id: number, signal?: AbortSignal) => optional<ChartHeaderData>(`/patients/${id}/chart-header`, signal);
export const fetchCaseIntelligence = (id: number, signal?: AbortSignal) =>
  optional<CaseIntelligence>(`/patients/${id}/case-intelligence`, signal);

/** Streams the overview; `onText` sees the text so far. Null when the service refuses. */
export async function streamOverview(
  record: PatientRecord,
  sessions: SessionRecord[],
  onText: (text: string) => void,
  signal?: AbortSignal,
): Promise<string> {
  const response = await apiFetch('/ai/client-summary', {
    method: 'POST',
    body: JSON.stringify({ patientId: record.id, patient: record, sessions }),
    signal,
  });
  // A refusal and a stream that ends in an error both carry the service's sentence.
  if (!response.ok) throw await refusal(response, phrase('The overview could not be written.'));
  return readDataStream(response, { onText, signal });
}

export function saveOverview(record: PatientRecord, overview: string, signature: string): Promise<PatientRecord> {
  const body = { client_id: record.client_id, client_overview: overview.trim(), client_overview_signature: signature };
  return sendJson<PatientRecord>('PUT', `/patients/${record.id}`, body, { fallback: phrase('Failed to save') });
}

export function saveProfile(id: number, body: Record<string, unknown>): Promise<PatientRecord> {
  return sendJson<PatientRecord>('PUT', `/patients/${id}`, body, { fallback: phrase('Unable to save client profile.') });
}

export async function promoteSample(id: number): Promise<PatientRecord> {
  const body = await sendJson<{ patient?: PatientRecord } | null>('POST', `/patients/${id}/promote-sample`, undefined, {
    fallback: phrase('Could not promote sample case.'),
  });
  if (!body?.patient) throw new Error(translate('Could not promote sample case.'));
  return body.patient;
}

export async function fetchLetterTemplates(): Promise<LetterTemplate[]> {
  const body = await getJson<{ templates?: LetterTemplate[] } | LetterTemplate[] | null>('/ai/letters/templates', {
    fallback: phrase('Failed to load templates'),
  });
  const list = Array.isArray(body) ? body : body?.templates;
  return Array.isArray(list) ? list : [];
}

export async function generateLetter(patientId: number, templateId: string, options: Record<string, unknown>): Promise<Letter> {
  const body = await sendJson<{ letter?: Letter } | Letter | null>(
    'POST',
    '/ai/letters/generate',
    { patient_id: patientId, template_id: templateId, options },
    { fallback: phrase('Generation failed') },
  );
  const letter = body && 'letter' in body ? body.letter : (body as Letter | null);
  if (!letter || typeof letter.content !== 'string') throw new Error(translate('Generation failed'));
  return letter;
}

export async function updateLetter(letter: Letter, content: string, finalize: boolean): Promise<Letter> {
  const body = await sendJson<{ letter?: Letter } | null>(
    'PUT',
    `/ai/letters/${letter.id}`,
    finalize ? { content, status: 'finalized' } : { content },
    {
      fallback: phrase(finalize ? 'Could not finalize' : 'Could not save draft'),
    },
  );
  return body?.letter ?? { ...letter, content, status: finalize ? 'finalized' : letter.status };
}

/** The chart's saved drafts and finalized letters, latest change first. */
export async function fetchLetters(patientId: number): Promise<Letter[]> {
  const body = await getJson<{ letters?: Letter[] } | null>(`/ai/letters?patient_id=${patientId}`, {
    fallback: phrase('Could not load saved letters'),
  });
  const list = body?.letters;
  return Array.isArray(list) ? list.filter((l) => l && typeof l.id === 'number' && typeof l.content === 'string') : [];
}

export interface UnitMember {
  id: number;
  display_name?: string | null;
  client_id?: string | null;
  relationship_type?: string | null;
  date_of_birth?: string | null;
}

/** The linked charts of a couple's or family's members; empty when the service has none. */
export const fetchUnitMembers = async (id: number, signal?: AbortSignal): Promise<UnitMember[]> => {
  const body = await optional<{ members?: UnitMember[] }>(`/patients/${id}/members`, signal);
  return Array.isArray(body?.members) ? body.members.filter((m) => m && typeof m.id === 'number') : [];
};
