import { clientFetch, getJson, readBody, RequestError, sendJson } from '../../core/api';
import { downloadBytes } from '../../core/lib/download';
import { errorMessage } from '../../core/api';
import { phrase, translate } from '../../core/i18n';

const asClient = { realm: 'client' as const };

export interface PortalAppointment {
  id: number;
  appointment_type: string;
  scheduled_start: string;
  duration_minutes: number;
  location: string | null;
  status: string;
  meet_url: string | null;
}

export interface PortalMessage {
  id: number;
  sender_type: 'client' | 'therapist';
  content: string;
  created_at: string;
  client_viewed_at: string | null;
  attachment_id?: number | null;
  attachment_label?: string | null;
}

export interface PortalHome {
  client: { display_name: string };
  therapist: { name: string; license_number: string | null };
  appointments: PortalAppointment[];
  messages: PortalMessage[];
  unread_counts: { messages: number };
  assessments: { token: string; name: string; expires_at: string }[];
  homework: unknown[];
  forms: unknown[];
  mood: { today: number | null; recent: { date: string; score: number }[] };
  checklist: { contact_preferences: boolean; first_message: boolean; viewed_next_appointment: boolean; no_pending_checkins: boolean };
  response_expectations: { response_window: string; office_hours: string };
}

export interface PortalDocument {
  id: number;
  source: 'client_upload' | 'shared' | 'pdf_form';
  label: string;
  mime_type: string;
  size: number;
  created_at: string;
}

export interface ChangeRequest {
  id: number;
  appointment_id: number | null;
  request_type: string;
  status: 'pending' | 'approved' | 'declined' | 'countered';
  therapist_response: string | null;
  created_at: string;
}

export interface PortalAppointments {
  appointments: PortalAppointment[];
  requests: ChangeRequest[];
  cancellation_policy: { notice_hours: number; late_appointment_ids: number[] };
}

export interface PortalCharts {
  charts: { patient_id: number; display_name: string; is_home: boolean }[];
  active_patient_id: number;
  multi: boolean;
}

export interface PortalSettings {
  notification_email_enabled: boolean;
  notification_sms_enabled: boolean;
  appointment_reminders_enabled: boolean;
  assessment_reminders_enabled: boolean;
  homework_reminders_enabled: boolean;
  country: string;
}

export const keys = {
  home: ['client-portal', 'home'] as const,
  charts: ['client-portal', 'charts'] as const,
  badges: ['client-portal', 'badges'] as const,
  messages: ['client-portal', 'messages'] as const,
  documents: ['client-portal', 'documents'] as const,
  appointments: ['client-portal', 'appointments'] as const,
  availability: ['client-portal', 'availability'] as const,
  settings: ['client-portal', 'settings'] as const,
  activity: ['client-portal', 'activity'] as const,
  safetyPlan: ['client-portal', 'safety-plan'] as const,
  sessions: ['client-auth', 'sessions'] as const,
  billing: ['client-portal', 'billing'] as const,
  receipts: ['client-portal', 'receipts'] as const,
  homework: ['client-portal', 'homework'] as const,
};

export const get = <T>(path: string, fallback: string, signal?: AbortSignal) => getJson<T>(path, { ...asClient, fallback, signal });
export const send = <T>(method: 'POST' | 'PUT', path: string, body: unknown, fallback: string) =>
  sendJson<T>(method, path, body, { ...asClient, fallback });

/** A multipart upload as the signed-in client, with the active chart's header. */
export async function uploadDocument(file: File): Promise<PortalDocument> {
  const form = new FormData();
  form.append('file', file);
  form.append('document_label', file.name);
  let response: Response;
  try {
    response = await clientFetch('/client-portal/documents', { method: 'POST', body: form });
  } catch {
    throw new RequestError(translate('Could not upload the file.'), 0, null);
  }
  const body = (await readBody(response)) as { document?: PortalDocument; error?: string } | null;
  if (!response.ok || !body?.document) {
    throw new RequestError(typeof body?.error === 'string' ? body.error : translate('Could not upload the file.'), response.status, body);
  }
  return body.document;
}

/** Saves a chart file through the client's session; an error sentence, or null when saved. */
export async function downloadDocument(doc: Pick<PortalDocument, 'id' | 'label' | 'mime_type'>): Promise<string | null> {
  try {
    const response = await clientFetch(`/client-portal/documents/${doc.id}/file`, { headers: { Accept: '*/*' } });
    if (!response.ok) return errorMessage(response, translate('Could not download this file.'));
    downloadBytes(doc.label, new Uint8Array(await response.arrayBuffer()), doc.mime_type);
    return null;
  } catch {
    return translate('Could not download this file.');
  }
}

export const FALLBACKS = {
  portal: phrase('Could not load portal'),
  messages: phrase('Unable to load messages.'),
  send: phrase('Could not send message.'),
  submit: phrase('Could not submit.'),
};
