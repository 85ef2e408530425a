import { getJson, sendJson } from '../../core/api';
import type { ClaimStatus, ClaimValidation } from './claims.logic';

export interface ClaimLine {
  service_date: string;
  cpt_code: string;
  units: number;
  charge_cents: number;
}

export interface Claim {
  id: number;
  patient_id: number;
  patient_name: string;
  status: ClaimStatus;
  resubmit_of: number | null;
  total_charge_cents: number;
  payer_name: string | null;
  payer_id: string | null;
  submitted_at: string | null;
  last_error: string | null;
  paid_amount_cents: number | null;
  writeoff_cents: number | null;
  patient_responsibility_cents: number | null;
  remittance_json: unknown;
  patient_invoice_id: number | null;
  lines: ClaimLine[];
  events: { status: string; detail: string | null; at: string }[];
  validation: ClaimValidation | null;
}

export interface Denial {
  id: number;
  claim_id: number;
  patient_name: string;
  carc_code: string;
  category: string;
  denied_amount_cents: number;
  payer_name: string | null;
  payer_id: string | null;
  patient_control_number: string;
  appeal_deadline: string;
  recommended_action: string;
}

export interface EligibilitySummary {
  status: string;
  plan_name?: string;
  copay_cents?: number;
  coinsurance_percent?: number;
  deductible_cents?: number;
  deductible_remaining_cents?: number;
  errors?: string[];
  check_id?: number;
}

export const claimKeys = {
  all: ['claims'] as const,
  status: () => ['claims', 'status'] as const,
  list: () => ['claims', 'list'] as const,
  denials: () => ['claims', 'denials'] as const,
};

export const fetchClearinghouse = () =>
  getJson<{ connected: boolean; managed: boolean }>('/stedi/status', { fallback: 'Could not load claims.' });
export const fetchClaims = async () => (await getJson<{ claims: Claim[] }>('/claims', { fallback: 'Could not load claims.' })).claims;
export const fetchDenials = async () =>
  (await getJson<{ denials: Denial[] }>('/claims/denials?status=open', { fallback: 'Could not load denials.' })).denials;
export const postClaims = <T>(path: string, body: unknown, fallback: string) => sendJson<T>('POST', path, body, { fallback });
export const patchDenial = (id: number, status: 'written_off' | 'resolved') =>
  sendJson('PATCH', `/claims/denials/${id}`, { status }, { fallback: 'Could not update the denial' });
export const deleteClaim = (id: number) => sendJson('DELETE', `/claims/${id}`, undefined, { fallback: 'Could not delete the claim' });
