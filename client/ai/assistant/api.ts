import { apiUpload, getJson, readBody, refusal, request, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import { extensionOf } from '../../core/lib/audio';
import type { UndoCall } from './actions.logic';
import type { PageContext } from './types';

export const assistantKeys = {
  clients: ['assistant', 'clients'] as const,
};

export interface ChatBody {
  message: string;
  contextType?: 'patient' | null;
  contextId?: number | null;
  pageContext?: PageContext;
  responseStyle: string;
  imageAttachments?: { mimeType: string; dataUrl: string }[];
}

export const chatInit = (body: ChatBody): RequestInit => ({
  method: 'POST',
  body: JSON.stringify(body),
  headers: { Accept: 'text/event-stream' },
});

export function fetchClients(): Promise<Record<string, unknown>[]> {
  return getJson<unknown>('/patients', { fallback: 'Could not load clients.' }).then((rows) =>
    Array.isArray(rows) ? (rows as Record<string, unknown>[]) : [],
  );
}

export function createTask(body: Record<string, unknown>): Promise<{ title?: string }> {
  return sendJson('POST', '/agent/tasks', body, { fallback: 'Could not create the background task.' });
}

/** The approval carries its own key, so a retry after a lost answer is recognised by the service too. */
export async function confirmAction(
  actionId: string,
  approved: boolean,
  fallback: string,
  force = false,
): Promise<Record<string, unknown>> {
  const body = force ? { actionId, approved, force } : { actionId, approved };
  const response = await request(
    '/agent/confirm',
    // A refused first try leaves no stored answer under the key, so "Book anyway" may reuse it.
    { method: 'POST', body: JSON.stringify(body), headers: { 'Idempotency-Key': `confirm-${actionId}` } },
    { fallback },
  );
  return (await response.json().catch(() => ({}))) as Record<string, unknown>;
}

export async function confirmBatch(body: Record<string, unknown>): Promise<unknown> {
  const key = typeof body.actionId === 'string' && body.actionId ? { 'Idempotency-Key': `batch-${body.actionId}` } : undefined;
  const response = await request(
    '/agent/batch-assessments-confirm',
    { method: 'POST', body: JSON.stringify(body), headers: key },
    { fallback: 'Batch send failed' },
  );
  return response.json().catch(() => ({}));
}

export async function addFollowUp(actionId: string, body: Record<string, unknown>): Promise<void> {
  await request(
    '/assistant/actions/follow-up-task',
    { method: 'POST', body: JSON.stringify(body), headers: { 'Idempotency-Key': `follow-up-${actionId}`.slice(0, 200) } },
    { fallback: 'Could not create follow-up' },
  );
}

export async function undoMemory(call: UndoCall): Promise<void> {
  await request(call.path, call.method === 'PUT' ? { method: 'PUT', body: JSON.stringify(call.body) } : { method: 'DELETE' }, {
    fallback: 'Could not undo that memory.',
  });
}

export function saveSupervisionItem(body: Record<string, unknown>): Promise<unknown> {
  return sendJson('POST', '/agent/trainee/supervision-items', body, { fallback: 'Could not add this to supervision' });
}

export function assistantState(): Promise<{ account?: { onboarding?: { completed?: boolean } }; profile?: string }> {
  return getJson('/assistant/state?surface=nuvo_chat', { fallback: 'Could not load the assistant.' });
}

export function onboardingProgress(): Promise<{ answers?: { stage: string; response: string; title?: string }[] }> {
  return getJson('/onboarding/progress', { fallback: 'Could not load onboarding.' });
}

export function saveOnboardingAnswer(stage: string, response: string): Promise<unknown> {
  return sendJson('POST', '/onboarding/progress', { stage, response }, { fallback: 'Could not save onboarding profile' });
}

export function saveOnboardingProfile(response: string): Promise<{ message?: string }> {
  return sendJson('POST', '/onboarding/soul', { response }, { fallback: 'Could not save onboarding profile' });
}

export const TRANSCRIBE_FAILED = phrase('Transcription failed');

/** A dictated message's words; a recording with none fails with the service's sentence. */
export async function transcribe(recording: Blob, type: string): Promise<string> {
  const form = new FormData();
  form.append('audio', recording, `recording.${extensionOf(type)}`);
  const response = await apiUpload('/agent/transcribe', form);
  if (!response.ok) throw await refusal(response, TRANSCRIBE_FAILED);
  const body = (await readBody(response)) as { text?: unknown; transcript?: unknown } | null;
  const text = typeof body?.text === 'string' ? body.text : typeof body?.transcript === 'string' ? body.transcript : '';
  if (!text.trim()) throw new Error(TRANSCRIBE_FAILED);
  return text.trim();
}
