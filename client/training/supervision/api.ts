import { apiBase, apiUpload, getJson, readBody, refusal, RequestError, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import type {
  ActionItem,
  ChatTurn,
  ClientOption,
  DiscussionEntry,
  MeetingDraft,
  NewShareLink,
  NewTodo,
  PublicShare,
  ShareLink,
  SupervisionItem,
} from './types';

export const supervisionKeys = {
  all: ['supervision'] as const,
  notebook: ['supervision', 'notebook'] as const,
  links: ['supervision', 'links'] as const,
  share: (token: string) => ['supervision', 'share', token] as const,
};

const listOf = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export interface Notebook {
  clients: ClientOption[];
  items: SupervisionItem[];
  actions: ActionItem[];
  feedback: DiscussionEntry[];
}

/**
 * The notebook's four lists at once. One that fails is left empty so the rest still shows; the
 * page says when that happened rather than showing an empty list as the truth.
 */
export async function fetchNotebook(signal?: AbortSignal): Promise<Notebook & { partial: boolean }> {
  const fallback = phrase('Could not load your supervision notebook.');
  const [clients, items, actions, feedback] = await Promise.allSettled([
    getJson<unknown>('/patients', { fallback, signal }),
    getJson<{ items?: unknown }>('/agent/trainee/supervision-items', { fallback, signal }),
    getJson<{ items?: unknown }>('/agent/trainee/supervision-action-items?status=all', { fallback, signal }),
    getJson<{ feedback?: unknown }>('/agent/trainee/supervisor-feedback', { fallback, signal }),
  ]);
  const settled = [clients, items, actions, feedback];
  if (settled.every((result) => result.status === 'rejected')) throw (clients as PromiseRejectedResult).reason;
  const value = <T>(result: PromiseSettledResult<T>) => (result.status === 'fulfilled' ? result.value : null);
  return {
    clients: listOf<ClientOption>(value(clients)),
    items: listOf<SupervisionItem>(value(items)?.items),
    actions: listOf<ActionItem>(value(actions)?.items),
    feedback: listOf<DiscussionEntry>(value(feedback)?.feedback),
    partial: settled.some((result) => result.status === 'rejected'),
  };
}

export function addItem(item: { title: string; details: string; source: string; priority: 'normal' | 'high'; patient_id: number | null }) {
  return sendJson<{ id: number }>('POST', '/agent/trainee/supervision-items', item, {
    fallback: phrase('Could not save the notebook note.'),
  });
}

export function saveSession(session: {
  patient_id: number | null;
  discussion_notes: string;
  discussed_item_ids: number[];
  action_items: NewTodo[];
}) {
  return sendJson<unknown>('POST', '/agent/trainee/supervision-session', session, {
    fallback: phrase('Could not save. Please try again.'),
  });
}

export function setActionStatus(id: number, status: 'open' | 'done') {
  return sendJson<unknown>(
    'PATCH',
    `/agent/trainee/supervision-action-items/${id}`,
    { status },
    {
      fallback: phrase('Could not update the to-do.'),
    },
  );
}

export function deleteActionItem(id: number) {
  return sendJson<unknown>('DELETE', `/agent/trainee/supervision-action-items/${id}`, undefined, {
    fallback: phrase('Could not remove the to-do.'),
  });
}

export function updateFeedback(id: number, feedbackText: string) {
  return sendJson<{ feedback: DiscussionEntry }>(
    'PATCH',
    `/agent/trainee/supervisor-feedback/${id}`,
    { feedback_text: feedbackText },
    {
      fallback: phrase('Could not save the discussion entry.'),
    },
  );
}

export function deleteFeedback(id: number) {
  return sendJson<unknown>('DELETE', `/agent/trainee/supervisor-feedback/${id}`, undefined, {
    fallback: phrase('Could not delete the discussion entry.'),
  });
}

export async function askAboutNotes(body: { patient_id: number | null; question: string; messages: ChatTurn[] }): Promise<string> {
  const answer = await sendJson<{ answer?: unknown }>('POST', '/agent/trainee/supervision-chat', body, {
    fallback: phrase('Could not reach Nuvo. Try again in a moment.'),
    refused: phrase('Could not get a reply.'),
  });
  if (typeof answer?.answer !== 'string' || !answer.answer.trim()) throw new RequestError(translate('Could not get a reply.'), 200, answer);
  return answer.answer;
}

export async function draftFromRecording(audio: Blob, fileName: string, patientId: number | null): Promise<MeetingDraft> {
  const form = new FormData();
  form.append('audio', audio, fileName);
  if (patientId !== null) form.append('patient_id', String(patientId));
  const fallback = phrase('Could not transcribe the recording.');
  let response: Response;
  try {
    response = await apiUpload('/agent/trainee/supervision-transcribe', form);
  } catch {
    throw new RequestError(translate(fallback), 0, null);
  }
  if (!response.ok) throw await refusal(response, fallback);
  const body = (await readBody(response)) as Partial<MeetingDraft> | null;
  return {
    summary: typeof body?.summary === 'string' ? body.summary : '',
    discussion_notes: typeof body?.discussion_notes === 'string' ? body.discussion_notes : '',
    action_items: listOf<unknown>(body?.action_items).filter((text): text is string => typeof text === 'string' && text.trim() !== ''),
  };
}

export async function fetchShareLinks(signal?: AbortSignal): Promise<ShareLink[]> {
  const body = await getJson<{ links?: unknown }>('/agent/trainee/supervision-share', {
    fallback: phrase('Could not load your share links.'),
    signal,
  });
  return listOf<ShareLink>(body?.links);
}

export function createShareLink(body: { supervisor_name: string; supervisor_email: string; send_email: boolean }) {
  return sendJson<NewShareLink>('POST', '/agent/trainee/supervision-share', body, { fallback: phrase('Could not create the link') });
}

export function revokeShareLink(id: number) {
  return sendJson<unknown>('DELETE', `/agent/trainee/supervision-share/${id}`, undefined, {
    fallback: phrase('Could not revoke the link.'),
  });
}

// The supervisor's side: no account, so direct requests without credentials.

async function publicCall(path: string, init: RequestInit, fallback: string): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(`${apiBase()}${path}`, { ...init, credentials: 'omit' });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') throw error;
    throw new RequestError(translate('Could not reach the server. Try again in a moment.'), 0, null);
  }
  if (!response.ok) throw await refusal(response, fallback);
  return readBody(response);
}

export async function fetchPublicShare(token: string, signal?: AbortSignal): Promise<PublicShare> {
  const body = (await publicCall(
    `/supervision-share/${encodeURIComponent(token)}`,
    { signal },
    phrase('This link is no longer available.'),
  )) as Partial<PublicShare> | null;
  return {
    trainee_name: typeof body?.trainee_name === 'string' ? body.trainee_name : '',
    supervisor_name: typeof body?.supervisor_name === 'string' ? body.supervisor_name : '',
    items: listOf<PublicShare['items'][number]>(body?.items),
  };
}

export function replyToShare(token: string, reply: { item_id: number; text: string; author_name: string }) {
  return publicCall(
    `/supervision-share/${encodeURIComponent(token)}/reply`,
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(reply) },
    phrase('Could not send the reply'),
  );
}
