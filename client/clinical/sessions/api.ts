import { useQuery } from '@tanstack/react-query';
import { apiFetch, apiUpload, getJson, readBody, refusal, RequestError, sendJson } from '../../core/api';
import { readDataStream } from '../../core/lib/dataStream';
import { phrase, translate } from '../../core/i18n';
import type { PatientRecord } from '../patients';
import type { NoteCheckAnswer, TranscriptRow } from './aids.logic';
import type { Enrichment } from './enrich.logic';
import { readPhrases } from './smartPhrases.logic';
import type { Amendment, BulkSignResult, CodeSuggestion, RiskHit, SessionRecord, UnsignedRow } from './types';

export const sessionKeys = {
  editor: (patientId: number, sessionId: number | null) => ['sessions', 'editor', patientId, sessionId ?? 'new'] as const,
  unsigned: ['sessions', 'unsigned'] as const,
  cosigns: ['sessions', 'cosigns'] as const,
  phrases: ['sessions', 'smart-phrases'] as const,
};

/**
 * The clinician's smart phrases, asked for once and kept for the page's life. A failure leaves
 * the picker closed rather than stopping the editor.
 */
export function useSmartPhrases(enabled: boolean) {
  return useQuery({
    queryKey: sessionKeys.phrases,
    queryFn: async ({ signal }) => {
      const response = await apiFetch('/smart-phrases', { signal });
      return response.ok ? readPhrases(await readBody(response)) : [];
    },
    enabled,
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
    refetchOnWindowFocus: false,
  });
}

/** A refused delete throws the service's sentence (a DELETE always does). */
export async function deleteSession(patientId: number, sessionId: number): Promise<void> {
  await apiFetch(`/patients/${patientId}/sessions/${sessionId}`, { method: 'DELETE' });
}

export interface EditorData {
  patient: PatientRecord | null;
  session: SessionRecord | null;
  /** The sentence when the client or session could not be loaded. */
  error: string | null;
}

/** The client and, for an existing note, the session, requested together. */
export async function fetchEditor(patientId: number, sessionId: number | null, signal?: AbortSignal): Promise<EditorData> {
  const [patient, session] = await Promise.all([
    getJson<PatientRecord>(`/patients/${patientId}`, { fallback: phrase('Error loading patient'), signal }).catch((e: Error) => e),
    sessionId === null
      ? Promise.resolve(null)
      : getJson<SessionRecord>(`/patients/${patientId}/sessions/${sessionId}`, { fallback: phrase('Error loading patient'), signal }).catch(
          (e: Error) => e,
        ),
  ]);
  const failed = [patient, session].find((value): value is Error => value instanceof Error);
  return {
    patient: patient instanceof Error ? null : patient,
    session: session instanceof Error ? null : session,
    error: failed ? failed.message : null,
  };
}

export function saveSession(patientId: number, sessionId: number | null, payload: Record<string, unknown>, signing: boolean) {
  const fallback = signing ? phrase('Sign failed') : phrase('Save failed');
  return sessionId === null
    ? sendJson<SessionRecord>('POST', `/patients/${patientId}/sessions`, payload, { fallback })
    : sendJson<SessionRecord>('PUT', `/patients/${patientId}/sessions/${sessionId}`, payload, { fallback });
}

export function addAmendment(patientId: number, sessionId: number, body: { amendment_text: string; reason: string }) {
  return sendJson<Amendment>('POST', `/patients/${patientId}/sessions/${sessionId}/amendments`, body, {
    fallback: phrase('Could not add amendment'),
  });
}

export function setSharing(patientId: number, sessionId: number, visible: boolean) {
  return sendJson<{ client_visible: boolean }>(
    'POST',
    `/patients/${patientId}/sessions/${sessionId}/share`,
    { visible },
    {
      fallback: phrase('Could not update sharing'),
    },
  );
}

export function suggestCodes(body: { noteText: string; clientType: string; durationMinutes: number; noteFormat: string }) {
  return sendJson<CodeSuggestion>('POST', '/ai/suggest-codes', body, { fallback: phrase('Could not suggest codes') });
}

/** Ghost text; a failure is silent (empty). */
export async function fetchCompletion(body: { textBefore: string; fieldLabel: string }, signal: AbortSignal): Promise<string> {
  const response = await apiFetch('/ai/autocomplete', { method: 'POST', body: JSON.stringify(body), signal });
  if (!response.ok) return '';
  const answer = (await readBody(response)) as { suggestion?: unknown } | null;
  return typeof answer?.suggestion === 'string' ? answer.suggestion : '';
}

/** The live risk scan; a failure is silent (no risks shown, none claimed absent). */
export async function fetchRiskScan(body: { text: string; patient_id: number }, signal: AbortSignal): Promise<RiskHit[] | null> {
  const response = await apiFetch('/ai/risk-scan', { method: 'POST', body: JSON.stringify(body), signal });
  if (!response.ok) return null;
  const answer = (await readBody(response)) as { risks?: unknown } | null;
  return Array.isArray(answer?.risks) ? (answer.risks as RiskHit[]) : null;
}

export function fetchUnsigned(signal?: AbortSignal) {
  return getJson<{ sessions: UnsignedRow[] }>('/sessions/unsigned', { fallback: phrase('Could not load unsigned notes.'), signal });
}

export function bulkSign(ids: number[]) {
  return sendJson<BulkSignResult>(
    'POST',
    '/sessions/bulk-sign',
    { session_ids: ids },
    { fallback: phrase('Could not sign the selected notes.') },
  );
}

export function fetchCosigns(signal?: AbortSignal) {
  return getJson<{ pending: UnsignedRow[] }>('/practice/cosigns', {
    fallback: phrase('Could not load notes awaiting co-signature.'),
    signal,
  });
}

export function decideCosign(sessionId: number, approve: boolean, note: string) {
  return sendJson<SessionRecord>(
    'POST',
    `/practice/cosigns/${sessionId}/${approve ? 'cosign' : 'reject'}`,
    { note },
    {
      fallback: phrase('Could not record the decision.'),
    },
  );
}

export function checkNote(body: Record<string, unknown>) {
  return sendJson<NoteCheckAnswer>('POST', '/ai/note-check', body, { fallback: phrase('Compliance check failed') });
}

/** This chart's kept transcripts; when they cannot be read the check falls back to the workspace inputs. */
export async function fetchTranscripts(patientId: number, sessionId: number): Promise<TranscriptRow[]> {
  try {
    const answer = await getJson<{ transcripts?: TranscriptRow[] }>(`/patients/${patientId}/sessions/transcripts?session_id=${sessionId}`, {
      fallback: phrase('Compliance check failed'),
    });
    return Array.isArray(answer.transcripts) ? answer.transcripts : [];
  } catch {
    return [];
  }
}

export function convertNote(body: Record<string, unknown>) {
  return sendJson<{ converted?: unknown }>('POST', '/ai/convert-note', body, { fallback: phrase('Unknown error') });
}

async function streamText(
  path: string,
  body: Record<string, unknown>,
  fallback: string,
  onText: (text: string) => void,
  signal?: AbortSignal,
) {
  const response = await apiFetch(path, { method: 'POST', body: JSON.stringify(body), signal });
  if (!response.ok) throw await refusal(response, fallback);
  return readDataStream(response, { onText, signal });
}

export const streamAnalysis = (body: Record<string, unknown>, onText: (text: string) => void, signal?: AbortSignal) =>
  streamText('/ai/analyze-notes', body, phrase('Analysis failed'), onText, signal);

export const streamPlan = (body: Record<string, unknown>, onText: (text: string) => void, signal?: AbortSignal) =>
  streamText('/ai/treatment-plan', body, phrase('Plan generation failed'), onText, signal);

/** Stores one side-panel field ("ai_feedback" or "treatment_plan") of an existing note. */
export function saveSideField(
  patientId: number,
  sessionId: number,
  field: 'ai_feedback' | 'treatment_plan',
  value: string,
  fallback: string,
) {
  return sendJson<SessionRecord>('PUT', `/patients/${patientId}/sessions/${sessionId}`, { [field]: value }, { fallback });
}

export function enrichSession(sessionId: number) {
  return sendJson<Enrichment>('POST', '/ai/enrich-session', { sessionId }, { fallback: phrase('Enrichment failed ({status})') });
}

export function decideSuggestion(sessionId: number, suggestionId: number, decision: 'accept' | 'dismiss') {
  return sendJson<{ suggestion?: unknown }>(
    'POST',
    `/ai/enrich-session/${decision}`,
    { sessionId, suggestionId },
    { fallback: phrase('Enrichment failed ({status})') },
  );
}

export interface DictationAnswer {
  transcript?: string;
  diarization?: { attempted?: boolean; enabled?: boolean };
  sections?: Record<string, unknown>;
}

/** Sends a dictation; a refusal throws the service's "message" or "error", else "Transcription failed". */
export async function dictate(form: FormData): Promise<DictationAnswer> {
  const response = await apiUpload('/ai/dictate-session', form);
  if (!response.ok) throw await refusal(response, phrase('Transcription failed'));
  return ((await readBody(response)) ?? {}) as DictationAnswer;
}

/** Style capture is fire and forget: a failure changes nothing the clinician sees. */
export function sendStyleCapture(body: Record<string, unknown>): void {
  void apiFetch('/ai/style/capture', { method: 'POST', body: JSON.stringify(body) }).catch(() => undefined);
}

export function addSupervisionItem(body: Record<string, unknown>) {
  return sendJson<unknown>('POST', '/agent/trainee/supervision-items', body, { fallback: phrase('Could not add this to supervision') });
}

export const transcriptKeys = (patientId: number, sessionId: number) => ['sessions', 'transcripts', patientId, sessionId] as const;

/** The source transcripts kept for one session; unlike the compliance check's reader, a failure is shown. */
export async function fetchSessionTranscripts(patientId: number, sessionId: number, signal?: AbortSignal): Promise<TranscriptRow[]> {
  const answer = await getJson<{ transcripts?: TranscriptRow[] }>(`/patients/${patientId}/sessions/transcripts?session_id=${sessionId}`, {
    fallback: phrase('Could not load source transcripts'),
    signal,
  });
  return Array.isArray(answer.transcripts) ? answer.transcripts.filter((row) => row.session_id === sessionId) : [];
}

export async function deleteTranscript(patientId: number, transcriptId: number): Promise<string | null> {
  let response: Response;
  try {
    response = await apiFetch(`/patients/${patientId}/sessions/transcripts/${transcriptId}`, { method: 'DELETE' });
  } catch (e) {
    // The service's own sentence when it gave one; otherwise the editor's, not a status code.
    const said = e instanceof RequestError && e.body && typeof e.body === 'object' ? (e.body as { error?: unknown }).error : null;
    throw new RequestError(
      typeof said === 'string' && said.trim() ? said : translate('Could not delete transcript'),
      e instanceof RequestError ? e.status : 0,
      null,
    );
  }
  const answer = await readBody(response);
  return answer && typeof answer === 'object' && typeof (answer as { deleted_at?: unknown }).deleted_at === 'string'
    ? (answer as { deleted_at: string }).deleted_at
    : null;
}
