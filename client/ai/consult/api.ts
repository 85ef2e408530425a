import { getJson, request, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { Conversation, Message } from './consult.logic';

export const consultKeys = {
  list: ['consult', 'list'] as const,
  clients: ['consult', 'clients'] as const,
  chart: (id: number) => ['consult', 'chart', id] as const,
};

export async function fetchConsults(): Promise<Conversation[]> {
  const body = await getJson<unknown>('/ai/consult-conversations?limit=60', { fallback: phrase('Could not load your consults.') });
  return Array.isArray(body) ? (body as Conversation[]) : [];
}

export async function fetchMessages(id: number): Promise<Message[]> {
  const body = await getJson<unknown>(`/ai/chat-history?limit=80&conversationId=${id}`, {
    fallback: phrase('Could not open that consult session'),
  });
  return Array.isArray(body) ? (body as Message[]) : [];
}

export interface SendBody {
  message: string;
  conversationId: number | null;
  contextType: 'patient' | null;
  contextId: number | null;
  responseStyle: string;
  imageAttachments: { mimeType: string; dataUrl: string }[];
}

export const sendConsult = (body: SendBody, signal?: AbortSignal) =>
  request(
    '/ai/chat',
    { method: 'POST', body: JSON.stringify(body), headers: { Accept: 'text/event-stream' } },
    { fallback: phrase('Chat failed'), signal },
  );

export const archiveConsult = (id: number) =>
  sendJson('POST', `/ai/consult-conversations/${id}/archive`, {}, { fallback: phrase('Could not archive that consult.') });
export const deleteConsult = (id: number) =>
  sendJson('DELETE', `/ai/chat-history?conversationId=${id}`, undefined, { fallback: phrase('Could not delete that consult.') });
export const clearConsults = () => sendJson('DELETE', '/ai/chat-history', undefined, { fallback: phrase('Could not clear your history.') });

export const saveNextSessionItem = (clientId: number, label: string) =>
  sendJson(
    'POST',
    `/patient-tasks/${clientId}`,
    { label, category: 'next_session', auto_trigger: 'consult_next_session' },
    {
      fallback: phrase('Could not save next-session items'),
    },
  );

export const saveToPlan = (clientId: number, content: string, conversationId: number | null) =>
  sendJson<{ goals_created?: number }>(
    'POST',
    `/ai/treatment-plan/${clientId}/import`,
    { content, conversationId },
    {
      fallback: phrase('Could not save treatment plan'),
    },
  );

export const saveStyle = (style: string) =>
  sendJson<{ therapist?: Record<string, unknown> }>(
    'PUT',
    '/auth/me',
    { assistant_verbosity: style },
    { fallback: phrase('Could not save that change. Please try again.') },
  );

export async function fetchClients(): Promise<Record<string, unknown>[]> {
  const body = await getJson<unknown>('/patients', { fallback: phrase('Could not load clients.') });
  return Array.isArray(body) ? (body as Record<string, unknown>[]) : [];
}

export const fetchChart = (id: number) =>
  getJson<Record<string, unknown>>(`/patients/${id}`, { fallback: phrase('Could not load clients.') });
