export interface SessionRecord {
  id: number;
  session_date?: string | null;
  note_format?: string | null;
  /** The format an intake's note was drafted in. */
  generated_note_format?: string | null;
  subjective?: string | null;
  objective?: string | null;
  assessment?: string | null;
  plan?: string | null;
  ai_feedback?: string | null;
  treatment_plan?: string | null;
  signed_at?: string | null;
  is_signed?: boolean | null;
  created_at?: string | null;
  updated_at?: string | null;
  [field: string]: unknown;
}
