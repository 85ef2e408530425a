export interface ProposalAction {
  type?: string | null;
  label?: string | null;
}

export interface ProposalEvent {
  id: number | string;
  event_type?: string | null;
  detail?: string | null;
  created_at?: string | null;
}

/** A post-session closeout as the service prepares it from the signed note. */
export interface Closeout {
  session_date?: string | null;
  client_name?: string | null;
  clinical_note?: string | null;
  goals?: string | null;
  progress?: string | null;
  homework?: string | null;
  follow_up_task?: string | null;
  risk_level?: string | null;
  risk_flag?: boolean | null;
  supervision_flag?: string | null;
  cpt_code?: string | null;
  icd10_codes?: string[] | null;
  billing_route?: string | null;
  billing_state?: string | null;
  next_appointment?: string | null;
}

export interface Proposal {
  id: string;
  title?: string | null;
  kind?: string | null;
  status?: string | null;
  recommendation?: string | null;
  summary_md?: string | null;
  proposed_actions?: ProposalAction[] | null;
  result_md?: string | null;
  error?: string | null;
  events?: ProposalEvent[] | null;
  created_at?: string | null;
  closeout?: Closeout | null;
}

export type Decision = 'accept' | 'deny' | 'reiterate';
