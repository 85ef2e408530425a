import type { CurrentRisk } from '../../core/ui/currentRisk';

export type HeaderRisk = 'high' | 'moderate' | 'low';

export interface ChartHeaderData {
  primary_dx?: string | null;
  risk_level?: { level?: HeaderRisk | string | null } | null;
  current_risk?: CurrentRisk | null;
  latest_measure?: {
    name?: string | null;
    score?: number | string | null;
    trend?: string | null;
    severity?: string | null;
    color?: string | null;
  } | null;
  next_appointment?: { when?: string | null } | null;
  record_mode?: string | null;
  open_alerts?: number | null;
  unsigned_notes?: number | null;
  portal_linked?: boolean | null;
  missing?: string[] | null;
  flags?: { id: string | number; label: string; tone?: string | null; note?: string | null }[] | null;
}

export interface CaseIntelligence {
  status?: {
    risk_level?: 'not_assessed' | 'none' | 'watch' | 'elevated' | 'acute' | string | null;
    current_risk?: CurrentRisk | null;
    documentation_readiness?: string | null;
    treatment_plan_status?: string | null;
    next_session_focus?: string[] | null;
  } | null;
  gaps?: { id: string | number; title: string; severity?: string; action?: string }[] | null;
  next_actions?: { id: string | number; label: string }[] | null;
}

export interface LetterTemplateOption {
  key: string;
  label: string;
  type?: 'textarea' | 'select' | 'checkbox' | 'text' | string;
  required?: boolean;
  placeholder?: string;
  options?: (string | { value: string; label: string })[];
}

export interface LetterTemplate {
  id: string;
  name: string;
  description?: string;
  options?: LetterTemplateOption[];
}

export interface Letter {
  id: number;
  title?: string | null;
  content: string;
  status?: string;
  created_at?: string;
  updated_at?: string;
}
