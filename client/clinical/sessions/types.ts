export interface Amendment {
  id: number;
  author_name?: string | null;
  created_at?: string | null;
  reason?: string | null;
  amendment_text?: string | null;
}

export interface SessionRecord {
  id: number;
  patient_id?: number;
  session_date?: string | null;
  note_format?: string | null;
  /** The format an intake's note was drafted in. */
  generated_note_format?: string | null;
  subjective?: string | null;
  objective?: string | null;
  assessment?: string | null;
  plan?: string | null;
  notes_json?: string | null;
  full_note?: string | null;
  duration_minutes?: number | null;
  cpt_code?: string | null;
  icd10_codes?: string | null;
  ai_feedback?: string | null;
  treatment_plan?: string | null;
  signed_at?: string | null;
  is_signed?: boolean | null;
  cosign_status?: 'none' | 'pending' | 'rejected' | 'cosigned' | string | null;
  cosign_note?: string | null;
  pending_cosigner_name?: string | null;
  cosigned_by_name?: string | null;
  cosigned_by_credentials?: string | null;
  cosigned_at?: string | null;
  signed_by_name?: string | null;
  signed_by_credentials?: string | null;
  cosign_required?: boolean | null;
  amendments?: Amendment[] | null;
  client_visible?: boolean | null;
  created_at?: string | null;
  updated_at?: string | null;
  [field: string]: unknown;
}

export interface UnsignedRow {
  id: number;
  patient_id: number;
  display_name?: string | null;
  client_id?: string | null;
  note_format?: string | null;
  preview?: string | null;
  session_date?: string | null;
  created_at?: string | null;
  cosign_status?: string | null;
  cosign_required?: boolean | null;
  cosign_note?: string | null;
  clinician_name?: string | null;
}

export interface BulkSignResult {
  signed: number;
  session_ids: number[];
  failed?: { id: number; error: string }[];
}

export interface RiskHit {
  id: string;
  label: string;
  nudge: string;
  snippet: string;
}

export interface CodeSuggestion {
  source?: string;
  icd10?: { code: string; label: string; rationale?: string }[];
  cpt_code?: string;
  cpt_label?: string;
}
