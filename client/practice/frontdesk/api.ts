import { apiFetch, errorMessage, getJson, RequestError, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';

export type InquiryStatus = 'new' | 'contacted' | 'accepted' | 'archived' | 'declined';

export interface Turn {
  role?: string | null;
  text?: string | null;
  at?: string | null;
}

export interface Inquiry {
  id: number;
  name?: string | null;
  email?: string | null;
  phone?: string | null;
  status?: string | null;
  channel?: string | null;
  clinician_name?: string | null;
  phone_call?: { id?: number; duration_seconds?: number | null } | null;
  phone_transcript?: Turn[] | null;
  structured?: Record<string, unknown> | null;
  reason_for_care?: string | null;
  message?: string | null;
  preferred_times?: string | null;
  prospect_state?: string | null;
  fit_score?: string | null;
  fit_assessment?: string | null;
  eligibility_status?: string | null;
  therapist_payer_status?: string | null;
  crisis_flag?: boolean | null;
  risk_flag?: boolean | null;
  ai_summary?: string | null;
  patient_id?: number | null;
  created_at?: string | null;
}

export interface CallRecord {
  id: number;
  direction?: string | null;
  status?: string | null;
  crisis_flag?: boolean | null;
  from_number_masked?: string | null;
  duration_seconds?: number | null;
  started_at?: string | null;
  booking_request_id?: number | null;
  has_voicemail?: boolean | null;
  voicemail_transcript?: string | null;
  has_recording?: boolean | null;
  transcript?: Turn[] | null;
  outbound_purpose?: string | null;
  outbound_goal?: string | null;
}

export const frontDeskKeys = {
  inquiries: (status: string) => ['frontdesk', 'inquiries', status] as const,
  all: ['frontdesk', 'inquiries'] as const,
  approvals: ['frontdesk', 'approvals'] as const,
  calls: (filter: string) => ['frontdesk', 'calls', filter] as const,
  call: (id: number) => ['frontdesk', 'call', id] as const,
};

const listOf = <T>(body: unknown, key: string): T[] => {
  const value = (body as Record<string, unknown> | null)?.[key];
  return Array.isArray(value) ? (value as T[]) : [];
};

export const fetchInquiries = async (status: string) =>
  listOf<Inquiry>(
    await getJson(`/front-desk/inquiries?status=${encodeURIComponent(status)}`, { fallback: phrase('Could not load inquiries.') }),
    'inquiries',
  );

export const fetchApprovals = async () =>
  listOf<{ action_id: number; preview?: string | null; note?: string | null }>(
    await getJson('/front-desk/reschedule-approvals', { fallback: phrase('Could not load inquiries.') }),
    'approvals',
  );

const ACTION_FAILED = phrase('That action did not complete.');
const at = (id: number, rest: string) => `/front-desk/inquiries/${encodeURIComponent(String(id))}${rest}`;

export const takeOver = (id: number) =>
  sendJson('PATCH', `/public-profile/booking-requests/${id}`, { status: 'contacted' }, { fallback: ACTION_FAILED });
export const archive = (id: number) =>
  sendJson('PATCH', `/public-profile/booking-requests/${id}`, { status: 'archived' }, { fallback: ACTION_FAILED });
export const accept = (id: number) =>
  sendJson<{ patient?: { id?: number } }>('POST', `/public-profile/booking-requests/${id}/accept`, undefined, { fallback: ACTION_FAILED });
export const decline = (id: number) => sendJson('POST', at(id, '/decline'), {}, { fallback: ACTION_FAILED });
export const rescreen = (id: number) => sendJson('POST', at(id, '/rescreen'), undefined, { fallback: ACTION_FAILED });
export const draftReply = async (id: number, kind: 'info' | 'decline') =>
  (
    await sendJson<{ draft?: { subject?: string | null; text?: string | null } }>(
      'POST',
      at(id, '/draft-reply'),
      { kind },
      { fallback: ACTION_FAILED },
    )
  )?.draft ?? null;

export const fetchCalls = async (filter: string) => {
  const query = new URLSearchParams({ limit: '100' });
  if (filter === 'inbound' || filter === 'outbound') query.set('direction', filter);
  if (filter === 'crisis') query.set('crisis', '1');
  if (filter === 'voicemail') query.set('has_voicemail', '1');
  const body = await getJson<{ calls?: CallRecord[]; total?: number } | null>(`/front-desk/calls?${query}`, {
    fallback: phrase('Could not load call history.'),
  });
  return { calls: listOf<CallRecord>(body, 'calls'), total: typeof body?.total === 'number' ? body.total : null };
};

export const fetchCall = async (id: number) =>
  (await getJson<{ call?: CallRecord | null; patient?: { id?: number; client_id?: string } | null } | null>(`/front-desk/calls/${id}`, {
    fallback: phrase('Could not load this call.'),
  })) ?? { call: null, patient: null };

/** The recording, fetched with the session (never a token in a link), as a URL the audio element can play. */
export async function recordingUrl(id: number): Promise<string> {
  const response = await apiFetch(`/front-desk/calls/${encodeURIComponent(String(id))}/recording`, { headers: { Accept: 'audio/*' } });
  if (!response.ok) throw new RequestError(await errorMessage(response, translate('Could not load this call.')), response.status, null);
  return URL.createObjectURL(await response.blob());
}
