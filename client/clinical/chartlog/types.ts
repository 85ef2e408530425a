export type Severity = 'error' | 'warn' | 'success' | 'info';

export interface TimelineEvent {
  id: string;
  source: string;
  title: string;
  action: string;
  detail: string;
  severity: Severity;
  actor: 'clinician' | 'nuvo' | 'client';
  createdAt: string;
  /** The clinician's calendar day the service placed it on. */
  day: string;
  all_day: boolean;
}

export interface TimelinePage {
  events: TimelineEvent[];
  total: number;
  next_offset: number | null;
  today: string;
  yesterday: string;
}

export interface ChartTask {
  id: number;
  label: string;
  status: 'open' | 'done';
  due_at: string | null;
  completed_by: string | null;
  auto_trigger: string | null;
  overdue: boolean;
}

export interface FieldChange {
  field_key: string;
  old_value: string | number | null;
  new_value: string | number | null;
  created_at: string;
}

export interface AccessEvent {
  id: number;
  actor: string;
  actor_type: 'clinician' | 'client_portal';
  area: string;
  created_at: string;
}

export interface ExportSummary {
  summary: Record<string, Record<string, unknown>>;
  file_count: number;
  diagnoses: string | null;
}
