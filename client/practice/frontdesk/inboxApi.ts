import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';

export interface SecureMessage {
  id: number;
  patient_id?: number | null;
  patient?: { display_name?: string | null; client_id?: string | null; client_type?: string | null } | null;
  sender?: 'client' | 'therapist' | string | null;
  message?: string | null;
  created_at?: string | null;
  read_at?: string | null;
}

export interface AppointmentRequest {
  id: number;
  display_name?: string | null;
  client_id?: string | null;
  request_type?: string | null;
  scheduled_start?: string | null;
  created_at?: string | null;
  message?: string | null;
  status?: string | null;
  therapist_response?: string | null;
}

export type AssistAction = 'risk' | 'draft' | 'summarize';

export const inboxKeys = {
  messages: ['inbox', 'messages'] as const,
  requests: ['inbox', 'requests'] as const,
  read: (patientId: number, action: AssistAction, round: number) => ['inbox', 'assist', patientId, action, round] as const,
};

const listOf = <T>(body: unknown, key: string): T[] => {
  const value = (body as Record<string, unknown> | null)?.[key];
  return Array.isArray(value) ? (value as T[]) : [];
};

export const fetchMessages = async () =>
  listOf<SecureMessage>(await getJson('/inbox/messages?limit=100', { fallback: phrase('Could not load inbox') }), 'messages');
export const fetchRequests = async () =>
  listOf<AppointmentRequest>(
    await getJson('/inbox/appointment-requests?status=pending', { fallback: phrase('Could not load inbox') }),
    'requests',
  );
export const sendMessage = (patientId: number, message: string) =>
  sendJson('POST', '/inbox/messages', { patient_id: patientId, message }, { fallback: phrase('Could not send message') });
export const markMessageRead = (id: number) =>
  sendJson('POST', `/inbox/messages/${encodeURIComponent(String(id))}/read`, undefined, { fallback: phrase('Could not load inbox') });
export const markAllRead = () => sendJson('POST', '/inbox/read-all', undefined, { fallback: phrase('Could not load inbox') });
export const assist = async (patientId: number, action: AssistAction) =>
  (
    await sendJson<{ result?: string | null }>(
      'POST',
      `/inbox/conversations/${encodeURIComponent(String(patientId))}/assist`,
      { action },
      { fallback: phrase('Could not load inbox') },
    )
  )?.result ?? null;
export const answerRequest = (id: number, status: 'approved' | 'declined' | 'countered', response?: string) =>
  sendJson(
    'PATCH',
    `/inbox/appointment-requests/${encodeURIComponent(String(id))}`,
    response ? { status, therapist_response: response } : { status },
    { fallback: phrase('Could not update appointment request') },
  );
