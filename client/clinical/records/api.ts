import { apiFetch, apiUpload, errorMessage, getJson, RequestError, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';

/** Query keys: one per panel of one chart, so a change reloads only what it touched. */
export const recordKeys = {
  panel: (patientId: number, name: string) => ['records', patientId, name] as const,
};

export const LOAD_FAILED = phrase('Could not load this panel.');

export const load = <T>(path: string, signal?: AbortSignal) => getJson<T>(path, { fallback: LOAD_FAILED, signal });

export const send = <T = unknown>(method: 'POST' | 'PATCH' | 'DELETE', path: string, body: unknown, fallback: string) =>
  sendJson<T>(method, path, body, { fallback });

/** A multipart upload; refusals become a RequestError carrying the service's sentence. */
export async function upload<T>(path: string, form: FormData, fallback: string): Promise<T> {
  let response: Response;
  try {
    response = await apiUpload(path, form);
  } catch {
    throw new RequestError(translate(fallback), 0, null);
  }
  if (!response.ok) throw new RequestError(await errorMessage(response, translate(fallback)), response.status, null);
  return (await response.json()) as T;
}

/** The bytes behind a service path, read with the session (for a preview in the page). */
export async function fetchBlob(path: string, fallback: string): Promise<Blob> {
  const response = await apiFetch(path, { headers: { Accept: '*/*' } });
  if (!response.ok) throw new Error(await errorMessage(response, translate(fallback)));
  return response.blob();
}

export interface Flag {
  id: number;
  flag_type: string;
  label: string;
  note: string;
  tone: string;
  status: 'active' | 'resolved';
}
export interface Episode {
  id: number;
  title: string;
  start_date: string | null;
  end_date: string | null;
  primary_diagnosis: string;
  presenting_summary: string;
  status: 'intake' | 'active' | 'paused' | 'discharged';
  discharge_reason: string | null;
}
export interface Contact {
  id: number;
  contact_type: string;
  name: string;
  relationship: string;
  phone: string;
  email: string;
  roi_status: 'none' | 'requested' | 'active' | 'expired' | 'revoked';
  roi_expires_on: string | null;
}
export type RoleHolder = 'self' | 'other' | null;
export interface LinkedChart {
  id: number;
  other_patient_id: number;
  display_name: string;
  client_id: string;
  relationship_label: string;
  note: string;
  roles: Record<string, RoleHolder>;
}
export interface PortalGrant {
  grant_id?: string;
  account_id: number;
  display_name: string;
  email: string;
  home_display_name: string | null;
  review_needed?: boolean;
  review_reason?: string | null;
}
export interface ChecklistItem {
  text: string;
  done: boolean;
}
export interface Checklist {
  id: number;
  title: string;
  items: ChecklistItem[];
}
export interface ChecklistTemplate {
  id: number;
  name: string;
  items: ChecklistItem[];
}
export interface FormQuestion {
  id: string;
  label: string;
  type: string;
  required: boolean;
  options?: string[];
}
export interface ChartForm {
  id: number;
  title: string;
  form_type: string;
  status: string;
  assigned_to_client: boolean;
  submitted_at: string | null;
  has_fields: boolean;
  has_responses: boolean;
  signatures: { party: string; signer_name: string; signed_at: string }[];
  unsigned_parties: string[];
  locked: boolean;
  previous_id: number | null;
  fields_json: FormQuestion[];
  responses_json: Record<string, unknown> | null;
}
export interface SignatureRequest {
  id: number;
  title: string;
  doc_kind: string;
  status: 'draft' | 'sent' | 'viewed' | 'signed' | 'declined' | 'voided';
  signed_at: string | null;
  signer_name: string | null;
  document_sha256: string;
  has_signed_pdf: boolean;
  packet_id: number | null;
}
export interface SignaturePacket {
  packet_id: number;
  packet_title: string;
  status: string;
  signed_count: number;
  total_count: number;
  documents: SignatureRequest[];
}
export interface SignatureTemplate {
  key: string;
  title: string;
  counsel_review_status: string;
}
export interface ChartDocument {
  id: number;
  document_kind: string;
  document_label: string;
  original_name: string;
  file_type: string;
  is_image: boolean;
  locked: boolean;
  created_at: string;
}
