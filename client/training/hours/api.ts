import { apiBase, apiUpload, getJson, readBody, refusal, request, RequestError, sendJson } from '../../core/api';
import { IDEMPOTENCY_HEADER } from '../../core/lib/outbox';
import { phrase, translate } from '../../core/i18n';
import { extensionOf } from '../../core/lib/audio';
import type {
  CallsAnswer,
  DeletedEntry,
  EntryFields,
  HistoryItem,
  HoursEntry,
  HoursProfile,
  HoursSite,
  ImportResult,
  PublicShare,
  ShareLink,
  SiteColor,
  VoiceProposal,
} from './types';

export const hoursKeys = {
  all: ['hours'] as const,
  profile: (today: string) => ['hours', 'profile', today] as const,
  entries: (limit: number) => ['hours', 'entries', limit] as const,
  calendar: (month: string) => ['hours', 'calendar', month] as const,
  share: (token: string) => ['hours', 'share', token] as const,
  history: (id: number) => ['hours', 'history', id] as const,
  deleted: ['hours', 'deleted'] as const,
};

/** Periods are counted from the clinician's own day, sent with the call. */
export function fetchProfile(today: string, signal?: AbortSignal): Promise<HoursProfile> {
  return getJson<HoursProfile>(`/hours/profile?today=${encodeURIComponent(today)}`, {
    fallback: phrase('Could not load your hours.'),
    signal,
  });
}

export async function fetchEntries(limit: number, signal?: AbortSignal): Promise<HoursEntry[]> {
  const body = await getJson<{ entries?: HoursEntry[] }>(`/hours/entries?limit=${limit}`, {
    fallback: phrase('Could not load your hours.'),
    signal,
  });
  return body?.entries ?? [];
}

export function addEntry(fields: EntryFields): Promise<{ entry: HoursEntry }> {
  return sendJson('POST', '/hours/entries', fields, { fallback: phrase('Could not save the entry.') });
}

/**
 * A new entry sent with a key of its own: when the answer is lost and the entry goes to the
 * outbox under the same key, the replay gets this answer instead of adding the entry twice.
 */
export async function addEntryOnce(fields: EntryFields, key: string): Promise<{ entry: HoursEntry }> {
  const response = await request(
    '/hours/entries',
    { method: 'POST', body: JSON.stringify(fields), headers: { [IDEMPOTENCY_HEADER]: key } },
    { fallback: phrase('Could not save the entry.') },
  );
  return (await readBody(response)) as { entry: HoursEntry };
}

export function updateEntry(id: number, fields: EntryFields): Promise<{ entry: HoursEntry }> {
  return sendJson('PATCH', `/hours/entries/${id}`, fields, { fallback: phrase('Could not save the entry.') });
}

export function deleteEntry(id: number): Promise<unknown> {
  return sendJson('DELETE', `/hours/entries/${id}`, undefined, { fallback: phrase('Could not delete the entry.') });
}

/** A POST that carries `key` when given, so a retry after a lost answer is not stored twice. */
async function postOnce(path: string, body: unknown, fallback: string, key?: string): Promise<unknown> {
  if (key === undefined) return sendJson('POST', path, body, { fallback });
  const response = await request(
    path,
    { method: 'POST', body: JSON.stringify(body), headers: { [IDEMPOTENCY_HEADER]: key } },
    { fallback },
  );
  return readBody(response);
}

export function addEntries(entries: EntryFields[], fallback: string, key?: string): Promise<unknown> {
  return postOnce('/hours/entries/bulk', { entries }, fallback, key);
}

export async function fetchMonth(month: string, signal?: AbortSignal): Promise<{ date: string; hours: number }[]> {
  const body = await getJson<{ days?: { date: string; hours: number }[] }>(`/hours/calendar?month=${month}`, {
    fallback: phrase('Could not load gap days.'),
    signal,
  });
  return body?.days ?? [];
}

export function updateCategory(id: number, fields: { name: string; goal_hours: number | null; goal_type: 'min' | 'max' | null }) {
  return sendJson('PATCH', `/hours/categories/${id}`, fields, { fallback: phrase('Could not save this category.') });
}

export function addCategory(name: string) {
  return sendJson('POST', '/hours/categories', { name, bucket: 'other' }, { fallback: phrase('Could not save this category.') });
}

export function archiveCategory(id: number) {
  return sendJson('DELETE', `/hours/categories/${id}`, undefined, { fallback: phrase('Could not save this category.') });
}

export function parseImport(text: string, today: string): Promise<ImportResult> {
  return sendJson('POST', `/hours/import-parse?today=${today}`, { text }, { fallback: phrase('Could not read that table.') });
}

/**
 * A tracker export as a file (PDF, Word, CSV/TSV, text or a photo, HEIC already made JPEG): the
 * service reads it and answers as for pasted text.
 */
export async function parseImportFile(file: File, today: string): Promise<ImportResult> {
  const form = new FormData();
  form.append('file', file, file.name);
  let response: Response;
  try {
    response = await apiUpload(`/hours/import-document?today=${encodeURIComponent(today)}`, form);
  } catch {
    throw new RequestError(translate('Could not read that file.'), 0, null);
  }
  if (!response.ok) throw await refusal(response, phrase('Could not read that file.'));
  return (await readBody(response)) as ImportResult;
}

export const VOICE_LOG_FAILED = phrase('Could not process that recording.');
export const VOICE_OFF = phrase("Voice isn't available right now.");

/**
 * One spoken sentence to the service, which hears it and answers the entry it proposes. Voice
 * switched off on the service answers 503 with its own sentence; any other failure is the
 * generic one, since the clinician can only record again.
 */
export async function voiceLog(recording: Blob, type: string, today: string): Promise<VoiceProposal> {
  const form = new FormData();
  form.append('audio', recording, `voice-log.${extensionOf(type)}`);
  let response: Response;
  try {
    response = await apiUpload(`/hours/voice-log?today=${encodeURIComponent(today)}`, form);
  } catch {
    throw new RequestError(translate(VOICE_LOG_FAILED), 0, null);
  }
  if (response.status === 503) {
    const off = (await readBody(response)) as { message?: unknown } | null;
    const said = typeof off?.message === 'string' && off.message.trim() !== '' ? off.message : translate(VOICE_OFF);
    throw new RequestError(said, 503, off);
  }
  if (!response.ok) throw new RequestError(translate(VOICE_LOG_FAILED), response.status, null);
  const body = (await readBody(response)) as { entry?: VoiceProposal } | null;
  if (!body?.entry || typeof body.entry.entry_date !== 'string') throw new RequestError(translate(VOICE_LOG_FAILED), response.status, null);
  return body.entry;
}

export function applySummary(asOf: string, rows: { category_id: number; hours: number }[], key?: string) {
  return postOnce('/hours/import-summary-apply', { as_of_date: asOf, rows }, phrase('Could not import these hours.'), key);
}

export function clearImports(): Promise<{ deleted: number; hours: number }> {
  return sendJson('POST', '/hours/imports/clear', { sources: ['import_summary'] }, { fallback: phrase('Could not undo the import.') });
}

export function createShareLink(label: string): Promise<ShareLink> {
  return sendJson('POST', '/hours/share', { label, expires_in_days: 30 }, { fallback: phrase('Could not create a share link.') });
}

export function revokeShareLink(id: number) {
  return sendJson('DELETE', `/hours/share/${id}`, undefined, { fallback: phrase('Could not revoke the share link.') });
}

/** The public summary: no credentials; the token is the only key. */
export async function fetchPublicShare(token: string, signal?: AbortSignal): Promise<PublicShare> {
  let response: Response;
  try {
    response = await fetch(`${apiBase()}/hours-share/${encodeURIComponent(token)}`, { credentials: 'omit', signal });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') throw error;
    throw new RequestError(translate('Could not reach the server. Try again in a moment.'), 0, null);
  }
  if (response.ok) return (await readBody(response)) as PublicShare;
  throw await refusal(
    response,
    response.status === 410 ? phrase('This share link has expired.') : phrase('This share link is no longer available.'),
  );
}

export const callKeys = { list: ['hours', 'calls'] as const };

export function fetchCalls(signal?: AbortSignal): Promise<CallsAnswer> {
  return getJson<CallsAnswer>('/hours/calls', { fallback: phrase('Could not load your calls.'), signal });
}

export function addCall(fields: { call_date: string; minutes: number; direction: string; client_label: string; note: string }) {
  return sendJson('POST', '/hours/calls', fields, { fallback: phrase('Could not log the call.') });
}

export function deleteCall(id: number) {
  return sendJson('DELETE', `/hours/calls/${id}`, undefined, { fallback: phrase('Could not delete the call.') });
}

export function markSubmitted(id: number, today: string) {
  return sendJson(
    'POST',
    `/hours/submissions/${id}/mark-submitted?today=${today}`,
    {},
    { fallback: phrase('Could not mark this submitted.') },
  );
}

export async function fetchHistory(id: number, signal?: AbortSignal): Promise<HistoryItem[]> {
  const body = await getJson<{ history?: HistoryItem[] }>(`/hours/entries/${id}/history`, {
    fallback: phrase('Could not load the history of this entry.'),
    signal,
  });
  return body?.history ?? [];
}

export async function fetchDeleted(signal?: AbortSignal): Promise<DeletedEntry[]> {
  const body = await getJson<{ deleted?: DeletedEntry[] }>('/hours/entries/deleted', {
    fallback: phrase('Could not load the deleted entries.'),
    signal,
  });
  return body?.deleted ?? [];
}

export function addSite(fields: { name: string; color: SiteColor; start_date?: string | null }): Promise<HoursSite> {
  return sendJson('POST', '/hours/sites', fields, { fallback: phrase('Could not save this site.') });
}

export function updateSite(id: number, fields: { name: string; color: SiteColor; start_date: string | null }): Promise<HoursSite> {
  return sendJson('PATCH', `/hours/sites/${id}`, fields, { fallback: phrase('Could not save this site.') });
}

export function archiveSite(id: number) {
  return sendJson('DELETE', `/hours/sites/${id}`, undefined, { fallback: phrase('Could not save this site.') });
}

/** An empty date clears the target. */
export function setTargetDate(date: string) {
  return sendJson('POST', '/hours/target-date', { target_completion_date: date }, { fallback: phrase('Could not save the target date.') });
}
