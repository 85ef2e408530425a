import { apiFetch, errorMessage, readBody } from '../../core/api';
import { translate } from '../../core/i18n';
import { IDEMPOTENCY_HEADER, openOutbox, OutboxUnavailable, type Outbox, type OutboxItem, type OutboxSender } from '../../core/lib/outbox';
import { clearStash, readStash } from './stash.logic';
import type { SessionRecord } from './types';

export const NOTE_DELIVERED_EVENT = 'nuvo:session-note-delivered';
export const OUTBOX_KIND = 'session_note';

export interface DeliveredDetail {
  stashKey: string;
  sessionId: number;
}

/**
 * Replays queued notes like any outbox item, and when a new note lands tells an open editor its
 * id (so later saves update that note instead of creating another) and drops the stash unless
 * the clinician has typed since the save was queued.
 */
export const noteSender: OutboxSender = async (item: OutboxItem) => {
  const response = await apiFetch(item.url, {
    method: item.method,
    headers: { [IDEMPOTENCY_HEADER]: item.id },
    body: item.body === undefined ? undefined : JSON.stringify(item.body),
  });
  if (item.kind === OUTBOX_KIND && response.ok) {
    const stashKey = typeof item.meta.stashKey === 'string' ? item.meta.stashKey : null;
    const record = (await readBody(response.clone())) as SessionRecord | null;
    if (stashKey) {
      const stash = readStash(stashKey);
      if (stash && stash.ts <= item.queued_at) clearStash(stashKey);
      if (record && typeof record.id === 'number') {
        window.dispatchEvent(new CustomEvent<DeliveredDetail>(NOTE_DELIVERED_EVENT, { detail: { stashKey, sessionId: record.id } }));
      }
    }
  }
  return response;
};

export const openNoteOutbox = (clinicianId: number | string | null | undefined): Outbox => openOutbox(clinicianId, { send: noteSender });

export type PhoneSaveResult = { kind: 'saved'; record: SessionRecord } | { kind: 'queued' } | { kind: 'error'; message: string };

const offline = () => typeof navigator !== 'undefined' && navigator.onLine === false;

/**
 * Saves a draft from the phone. The request carries the same idempotency key the outbox would
 * use, so a save whose answer was lost and is then replayed is stored once. Only a draft that
 * cannot reach the service is queued; a refusal is shown.
 */
export async function savePhoneDraft(input: {
  outbox: Outbox;
  key: string;
  patientId: number;
  sessionId: number | null;
  payload: Record<string, unknown>;
  stashKey: string;
}): Promise<PhoneSaveResult> {
  const { outbox, key, patientId, sessionId, payload, stashKey } = input;
  const url = sessionId === null ? `/patients/${patientId}/sessions` : `/patients/${patientId}/sessions/${sessionId}`;
  const method = sessionId === null ? 'POST' : 'PUT';
  const queue = (): PhoneSaveResult => {
    try {
      outbox.enqueue({
        id: key,
        kind: OUTBOX_KIND,
        url,
        method,
        body: payload,
        meta: { patientId, sessionId, isNew: sessionId === null, stashKey },
      });
      return { kind: 'queued' };
    } catch (error) {
      return {
        kind: 'error',
        message: error instanceof OutboxUnavailable ? translate('Could not save offline. Try again.') : translate('Save failed'),
      };
    }
  };
  if (offline()) return queue();
  let response: Response;
  try {
    response = await apiFetch(url, { method, headers: { [IDEMPOTENCY_HEADER]: key }, body: JSON.stringify(payload) });
  } catch {
    return queue();
  }
  if (!response.ok) return { kind: 'error', message: await errorMessage(response, translate('Save failed')) };
  let record = (await readBody(response)) as SessionRecord;
  // The key was used before (a queued copy landed first): that answer is the note as it was then,
  // so write today's words onto it.
  if (response.headers.get('idempotent-replayed') === 'true' && method === 'POST' && typeof record?.id === 'number') {
    const update = await apiFetch(`/patients/${patientId}/sessions/${record.id}`, { method: 'PUT', body: JSON.stringify(payload) });
    if (!update.ok) return { kind: 'error', message: await errorMessage(update, translate('Save failed')) };
    record = (await readBody(update)) as SessionRecord;
  }
  outbox.discard(key);
  return { kind: 'saved', record };
}
