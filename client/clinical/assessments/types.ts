import type { Trend } from './scoring';

/** An administration as the service sends it. */
export interface AssessmentRecord {
  id: number;
  patient_id: number;
  template_type: string;
  total_score: number | string | null;
  severity_level: string | null;
  severity_color: string | null;
  score_change: number | null;
  risk_flags: string[];
  trend: Trend;
  member_label: string | null;
  notes: string | null;
  session_id: number | null;
  administered_at: string;
  completed_at: string;
}

/** A link as listed: its token is shown once, when it is made, and never again. */
export interface AssessmentLink {
  id: number;
  template_type: string;
  member_label: string | null;
  expires_at: string;
  completed_at: string | null;
}

export interface CreatedLink {
  url: string;
  token: string;
  sent: boolean;
  sent_via: 'sms' | 'email' | null;
  delivery_error: string | null;
}

export interface Checkin {
  id: number;
  message: string;
  created_at: string;
  expires_at: string;
  completed_at: string | null;
  mood_score: number | null;
  mood_notes: string | null;
  dismissed_at: string | null;
}

/** An answer as sent: by item id (chart, outcomes, public page). */
export interface Response {
  questionId: string;
  value: number;
}
