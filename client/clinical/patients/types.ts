import type { CurrentRisk } from '../../core/ui/currentRisk';

/** The client (patient) record, as the service sends it. Every field but "id" may be absent. */
export interface PatientRecord {
  id: number;
  client_id?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  display_name?: string | null;
  client_type?: 'individual' | 'couple' | 'family' | 'group' | string | null;
  case_type?: string | null;
  /** JSON text of an array of member names (units); null for individuals. */
  members?: string | null;
  age?: number | null;
  age_range?: string | null;
  gender?: string | null;
  date_of_birth?: string | null;
  phone?: string | null;
  email?: string | null;
  preferred_contact_method?: 'ask' | 'email' | 'sms' | string | null;
  sms_consent?: number | boolean | null;
  address?: string | null;
  insurance_payer_name?: string | null;
  insurance_payer_id?: string | null;
  insurance_member_id?: string | null;
  insurance_group_number?: string | null;
  icd10_codes?: string | null;
  diagnoses?: string | null;
  presenting_concerns?: string | null;
  notes?: string | null;
  session_modality?: string | null;
  session_duration?: number | null;
  risk_screening?: string | null;
  treatment_goals?: string | null;
  client_overview?: string | null;
  client_overview_signature?: string | null;
  status?: string | null;
  is_sample?: boolean | null;
  record_mode?: string | null;
  legal_hold?: boolean | null;
  updated_at?: string | null;
  created_at?: string | null;
  error?: string;
  [field: string]: unknown;
}

export interface LatestMeasure {
  type?: string | null;
  score?: number | string | null;
  trend?: 'down' | 'up' | string | null;
  severity_level?: string | null;
  severity_color?: string | null;
}

/** One row of the caseload list: the record plus what the list shows about its activity. */
export interface PatientRow extends PatientRecord {
  session_count?: number | null;
  last_session_date?: string | null;
  open_forms_count?: number | null;
  latest_measure?: LatestMeasure | null;
  /** The service's one current risk of the client; null is "Not assessed". */
  current_risk?: CurrentRisk | null;
}

export interface ImportResult {
  created_count?: number;
  skipped_count?: number;
  error_count?: number;
  errors?: { row?: number; reason?: string }[];
}
