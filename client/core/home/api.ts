import { getJson, RequestError, sendJson } from '../api';
import { translate } from '../i18n';
import type { AlertRow } from '../frame/alerts.logic';
import type { HoursProfile, UnsignedSession } from './roles.logic';
import type { BriefingRecord, HomeAlert, NeedsAttention, ReadinessRecord, StatsRecord, SummaryNotesLike } from './types';
import type { RiskCountsRecord } from '../ui/RiskCounts';

export const homeKeys = {
  all: ['home'] as const,
  licensed: ['home', 'licensed'] as const,
  associate: ['home', 'associate'] as const,
  stats: ['home', 'stats'] as const,
  unsigned: ['home', 'unsigned'] as const,
  caseload: ['home', 'caseload'] as const,
  alerts: ['home', 'alerts'] as const,
  birthdays: ['home', 'birthdays'] as const,
  brief: ['home', 'trainee-brief'] as const,
  appointments: ['home', 'appointments'] as const,
  unconfirmed: ['home', 'unconfirmed'] as const,
  hours: (day: string) => ['home', 'hours', day] as const,
  exam: ['home', 'exam'] as const,
  readiness: ['home', 'readiness'] as const,
  settings: ['home', 'settings'] as const,
  briefing: ['home', 'briefing'] as const,
  practiceSetup: ['home', 'practice-setup'] as const,
};

export interface HomeAppointment {
  id: number;
  patient_id: number | null;
  client?: string | null;
  display_name?: string | null;
  patient_name?: string | null;
  client_name?: string | null;
  appointment_type?: string | null;
  session_modality?: string | null;
  scheduled_start?: string | null;
  start_time?: string | null;
  status?: string | null;
  meet_url?: string | null;
  client_id?: string | null;
}

export interface LicensedSummary {
  generated_at?: string;
  today_appointments?: HomeAppointment[];
  next_appointment?: HomeAppointment | null;
  needs_attention?: NeedsAttention;
  revenue_summary?: {
    has_invoices?: boolean;
    invoiced_dollars?: number | null;
    paid_dollars?: number | null;
    outstanding_dollars?: number | null;
    past_due_count?: number | null;
    past_due_dollars?: number | null;
  };
  caseload_summary?: {
    active_clients?: number | null;
    sessions_this_week?: number | null;
    assessment_trends?: { this_month?: number | null; improving?: number | null; worsening?: number | null };
    current_risk_counts?: RiskCountsRecord;
  };
  readiness?: ReadinessRecord;
  profile_completeness?: ReadinessRecord;
}

export interface AssociateSummary {
  today?: { count?: number | null; upcoming?: HomeAppointment[] };
  notes?: SummaryNotesLike;
  risk?: {
    items?: HomeAlert[];
    active_alerts?: number | null;
    no_shows?: number | null;
    overdue_followups?: number | null;
    treatment_plan_reviews?: number | null;
    appointment_requests?: number | null;
    worsening?: number | null;
    current_risk_counts?: RiskCountsRecord;
  };
  portal?: Record<string, number | null | undefined>;
  outcomes?: {
    overdue_assessments?: number | null;
    improving?: number | null;
    worsening?: number | null;
    adherence?: number | null;
    assigned_assessments_30d?: number | null;
  };
  readiness?: {
    score?: number | null;
    checklist?: ReadinessRecord;
    licensure_ledger?: { total_logged?: number; this_week?: number; goals?: { category: string; logged: number; goal: number }[] } | null;
    associate_practice_setting?: string | null;
    dashboard_focus?: string[];
    documentation_confidence?: number | null;
    billing_policy_prepared?: boolean | null;
    reports_export_ready?: boolean | null;
  };
}

export interface Birthday {
  id: number;
  display_name?: string;
  turning_age?: number;
  days_until?: number;
}

export interface ExamSummary {
  total_practiced?: number | null;
  accuracy?: number | null;
  weakest_domain?: string | null;
}

/** A list the service does not offer says which list, not "Not found.". */
function plainRefusal(error: unknown): never {
  if (error instanceof RequestError && error.status === 404)
    throw new RequestError(translate('Unsigned notes could not be loaded.'), 404, null);
  throw error;
}

const list = <T>(body: unknown, key: string): T[] => {
  const value = Array.isArray(body) ? body : (body as Record<string, unknown> | null)?.[key];
  return Array.isArray(value) ? (value as T[]) : [];
};

export const fetchLicensed = () => getJson<LicensedSummary | null>('/licensed/dashboard', { fallback: 'Could not load the dashboard.' });
export const fetchAssociate = () => getJson<AssociateSummary | null>('/associate/dashboard', { fallback: 'Could not load the dashboard.' });
export const fetchStats = () => getJson<StatsRecord>('/stats', { fallback: 'Could not load your counts.' });
export const fetchUnsigned = async () =>
  list<UnsignedSession>(
    await getJson('/sessions/unsigned', {
      fallback: 'Unsigned notes could not be loaded.',
      refused: 'Unsigned notes could not be loaded.',
    }).catch(plainRefusal),
    'sessions',
  );
export const fetchCaseload = async () =>
  list<{ id: number }>(await getJson('/patients', { fallback: 'Could not load clients.' }), 'patients');
export const fetchAlerts = async () => list<AlertRow>(await getJson('/patients/alerts', { fallback: 'Could not load alerts.' }), 'alerts');
export const fetchBirthdays = async () =>
  list<Birthday>(await getJson('/patients/birthdays?days=14', { fallback: 'Could not load birthdays.' }), 'birthdays');
export const fetchTraineeBrief = () =>
  getJson<{ markdown?: string | null } | null>('/agent/trainee/daily-brief', { fallback: 'Could not load the weekly pulse.' });
export const fetchAppointments = async () =>
  list<HomeAppointment>(await getJson('/agent/appointments', { fallback: 'Could not load the schedule.' }), 'appointments');
export const fetchUnconfirmed = async () =>
  list<HomeAppointment>(await getJson('/agent/appointments/unconfirmed', { fallback: 'Could not load' }), 'appointments');
export const fetchHours = (day: string) =>
  getJson<HoursProfile>(`/hours/profile?today=${encodeURIComponent(day)}`, { fallback: 'Could not load the hours log.' });
export const fetchExam = () => getJson<ExamSummary | null>('/exam-prep/summary', { fallback: 'Could not load exam prep.' });
export const fetchReadiness = () => getJson<ReadinessRecord | null>('/readiness', { fallback: 'Could not load your setup checklist.' });
export const fetchSettings = () => getJson<Record<string, unknown>>('/settings', { fallback: 'Could not load settings.' });
export const fetchBriefing = () => getJson<BriefingRecord | null>('/research/daily-briefing', { fallback: 'Could not load the briefing.' });
export const fetchPracticeSetup = () =>
  getJson<{
    practice_name?: string | null;
    completed?: number;
    total?: number;
    missing?: { key?: string; label?: string; fixLink?: string }[];
  } | null>('/practice/my-setup', { fallback: 'Could not load the practice setup.' });

export const dismissAlert = (id: number) =>
  sendJson('POST', `/patients/alerts/${encodeURIComponent(String(id))}/dismiss`, undefined, { fallback: 'Could not dismiss the alert.' });

export const recordOutcome = (id: number, outcome: string) =>
  sendJson<{ hours_logged?: boolean }>(
    'POST',
    `/agent/appointments/${encodeURIComponent(String(id))}/outcome`,
    { outcome },
    { fallback: 'Could not save' },
  );
