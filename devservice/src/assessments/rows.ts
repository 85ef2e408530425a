export interface AssessmentRow {
  id: number;
  patient_id: number;
  template_type: string;
  responses: string;
  total_score: number | string | null;
  severity_level: string | null;
  severity_color: string | null;
  risk_flags: string;
  clusters: string | null;
  member_label: string | null;
  notes: string | null;
  session_id: number | null;
  source: string;
  administered_at: string;
  completed_at: string;
  created_at: string;
}

/** The stored administration row and the small readers the assessment modules share. */

export const now = () => new Date().toISOString();

export function parseJson<T>(text: string | null, fallback: T): T {
  if (!text) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/** Rows of a client in administration order, with change and trend per instrument and member. */
