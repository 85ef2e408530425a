import type { ScheduleItem, WorkingHours } from './calendar.logic';

export interface Appointment extends ScheduleItem {
  id: number;
  patient_id: number | null;
  client_id?: string;
  display_name: string;
  appointment_type: string;
  scheduled_start: string;
  duration_minutes: number;
  location?: string | null;
  notes?: string | null;
  status: string;
  attendance_status?: string | null;
  checked_in_at?: string | null;
  minutes_late?: number | null;
  session_outcome?: string | null;
  reengaged_at?: string | null;
  meet_url?: string | null;
  recurrence_rule?: string | null;
  recurrence_parent_id?: number | null;
  google_event_id?: string | null;
  is_sample?: boolean;
  external?: false;
  _confirmed?: string;
  _hours_logged?: boolean;
}

export interface ExternalEvent extends ScheduleItem {
  external: true;
  id?: string;
  google_event_id?: string;
  display_name?: string;
  scheduled_start: string;
  duration_minutes?: number;
  source_label?: string;
  calendar_id?: string;
  location?: string | null;
  notes?: string | null;
  html_link?: string | null;
}

export type CalendarItem = Appointment | ExternalEvent;

export interface OverlapMember {
  id: number;
  display_name: string;
  scheduled_start: string;
  appointment_type: string;
}

export interface ScheduleProfile {
  working_hours: WorkingHours | null;
  telehealth_url: string | null;
  default_session_duration: number;
  default_appointment_type: string;
  time_zone: string;
}

export interface WaitlistEntry {
  id: number;
  patient_id: number | null;
  from_phone: string | null;
  status: string;
  requested_duration_minutes: number;
  preferred_window_json: { days?: number[]; after?: string; before?: string } | null;
  notes: string | null;
  created_at: string;
  display_name?: string | null;
  patient_phone?: string | null;
}

export interface ClientOption {
  id: number;
  name: string;
  concerns: string;
}
