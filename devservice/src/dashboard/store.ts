import { DateTime } from 'luxon';
import { findTherapist, type TherapistRow } from '../auth/records.js';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { practice } from '../outcomes/store.js';
import { parseFields } from '../patients/store.js';
import { riskCounts } from '../risk/current.js';
import { listAppointments } from '../schedule/store.js';
import { clinicianZone, dayOf, startOfDay, todayIn } from '../shared/clinicianDay.js';

/**
 * The homes' summaries. Everything is read from the areas that own the records (charts, notes,
 * calendar, alerts, hours, measures); a figure whose source this service does not keep (invoices,
 * the portal, compliance dates) is sent as null so the client can say it is unknown instead of 0.
 */

/** The signed-in clinician's own record; the session it came from guarantees there is one. */
export function clinicianOf(db: Db, therapistId: number): TherapistRow {
  return findTherapist(db, therapistId) as TherapistRow;
}

/** The clinician's calendar day, in their own zone: "today" on every home. */
export function localToday(db: Db, therapistId: number, now: DateTime): DateTime {
  const zone = clinicianZone(db, therapistId);
  return startOfDay(todayIn(zone, now), zone);
}

interface ClientRow {
  id: number;
  client_id: string;
  status: string;
  is_sample: number;
  fields: string;
  created_at: string;
}

function clientsOf(db: Db, therapistId: number): (ClientRow & { data: Fields })[] {
  const rows = db
    .prepare(
      `SELECT id, client_id, status, is_sample, fields, created_at FROM patients
       WHERE therapist_id = ? AND status <> 'archived' ORDER BY id`,
    )
    .all(therapistId) as ClientRow[];
  return rows.map((row) => ({ ...row, data: parseFields(row.fields) }));
}

function nameOf(client: { client_id: string; data: Fields }): string {
  const display = client.data.display_name;
  if (typeof display === 'string' && display.trim()) return display;
  const full = [client.data.first_name, client.data.last_name].filter((p) => typeof p === 'string' && p).join(' ');
  return full || client.client_id;
}

interface SessionRow {
  id: number;
  patient_id: number;
  session_date: string;
  note_format: string;
  signed_at: string | null;
  fields: string;
  client_code: string;
  client_fields: string;
}

export function sessionsOf(db: Db, therapistId: number): SessionRow[] {
  return db
    .prepare(
      `SELECT s.id, s.patient_id, s.session_date, s.note_format, s.signed_at, s.fields,
              p.client_id AS client_code, p.fields AS client_fields
       FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
       WHERE p.therapist_id = ? AND p.status <> 'archived'
       ORDER BY s.session_date DESC, s.id DESC`,
    )
    .all(therapistId) as SessionRow[];
}

const NOTE_SECTIONS = [
  'subjective',
  'objective',
  'assessment',
  'plan',
  'data',
  'behavior',
  'intervention',
  'response',
  'goal',
];

/** A note with some text in it: a draft under way rather than an empty shell. */
export function hasNoteText(fields: Fields): boolean {
  return NOTE_SECTIONS.some((key) => typeof fields[key] === 'string' && (fields[key] as string).trim() !== '');
}

interface Appointment extends Fields {
  id: number;
  patient_id: number | null;
  display_name: string;
  appointment_type: string;
  scheduled_start: string;
  status: string;
  meet_url: string | null;
  location: string | null;
}

const CLOSED = new Set(['cancelled', 'rescheduled']);

function appointmentsOf(db: Db, therapistId: number): Appointment[] {
  return (listAppointments(db, therapistId) as Appointment[]).filter((a) => !CLOSED.has(a.status));
}

export function appointmentRow(a: Appointment): Fields {
  return {
    id: a.id,
    patient_id: a.patient_id,
    client: a.patient_id === null ? null : a.display_name,
    appointment_type: a.appointment_type,
    session_modality: a.meet_url ? 'telehealth' : a.appointment_type === 'phone' ? 'phone' : 'in_person',
    scheduled_start: a.scheduled_start,
    meet_url: a.meet_url,
    status: a.status,
  };
}

/** The day's calendar in the clinician's zone; calendar blocks (no client) are not sessions. */
export function todayAndNext(db: Db, therapistId: number, now: DateTime) {
  const today = localToday(db, therapistId, now);
  const zone = today.zoneName ?? 'UTC';
  const day = today.toISODate() ?? '';
  const sessions = appointmentsOf(db, therapistId).filter((a) => a.patient_id !== null && a.status !== 'requested');
  const todays = sessions.filter((a) => dayOf(a.scheduled_start, zone) === day);
  const next = sessions.find((a) => dayOf(a.scheduled_start, zone) > day) ?? null;
  return { today, zone, day, todays, next, sessions };
}

export function stats(db: Db, therapistId: number, now = DateTime.utc()): Fields {
  const { today, todays } = todayAndNext(db, therapistId, now);
  const day = today.toISODate() ?? '';
  const week = today.startOf('week').toISODate() ?? '';
  const month = today.startOf('month').toISODate() ?? '';
  const clients = clientsOf(db, therapistId).filter((c) => c.is_sample === 0);
  const sessions = sessionsOf(db, therapistId);
  const inRange = (from: string) => sessions.filter((s) => s.session_date >= from && s.session_date <= day).length;
  return {
    totalPatients: clients.length,
    totalSessions: sessions.length,
    sessionsThisWeek: inRange(week),
    sessionsThisMonth: inRange(month),
    appointmentsToday: todays.length,
    unsignedNotes: sessions.filter((s) => s.signed_at === null).length,
    recentSessions: sessions.slice(0, 5).map((s) => ({
      id: s.id,
      patient_id: s.patient_id,
      display_name: nameOf({ client_id: s.client_code, data: parseFields(s.client_fields) }),
      session_date: s.session_date,
      is_signed: s.signed_at !== null,
    })),
  };
}

interface AlertRow {
  id: number;
  patient_id: number | null;
  client_name: string | null;
  alert_type: string;
  severity: string;
  title: string;
  description: string | null;
  action_path: string | null;
  mobile_action_path: string | null;
  read_at: string | null;
  created_at: string;
}

export function openAlerts(db: Db, therapistId: number): AlertRow[] {
  return db
    .prepare(
      `SELECT id, patient_id, client_name, alert_type, severity, title, description, action_path, mobile_action_path,
              read_at, created_at
       FROM patient_alerts WHERE therapist_id = ? AND dismissed_at IS NULL ORDER BY created_at DESC, id DESC`,
    )
    .all(therapistId) as AlertRow[];
}

export function pendingForms(db: Db, therapistId: number, now: DateTime): number {
  const row = db
    .prepare(
      `SELECT COUNT(*) AS n FROM assessment_links l JOIN patients p ON p.id = l.patient_id
       WHERE p.therapist_id = ? AND l.completed_at IS NULL AND l.revoked_at IS NULL AND l.expires_at > ?`,
    )
    .get(therapistId, now.toISO()) as { n: number };
  return row.n;
}

/** Active clients seen before whose last session is more than 30 days back. */
function notSeenRecently(db: Db, therapistId: number, day: DateTime): number {
  const cutoff = day.minus({ days: 30 }).toISODate() ?? '';
  const row = db
    .prepare(
      `SELECT COUNT(*) AS n FROM (
         SELECT p.id, MAX(s.session_date) AS last FROM patients p JOIN patient_sessions s ON s.patient_id = p.id
         WHERE p.therapist_id = ? AND p.status = 'active' AND p.is_sample = 0 GROUP BY p.id) WHERE last < ?`,
    )
    .get(therapistId, cutoff) as { n: number };
  return row.n;
}

export const SHOWN_ALERTS = 3;

interface ReadinessItem {
  key: string;
  label: string;
  fixLink: string;
  done: boolean;
}

export function readinessOf(items: readonly ReadinessItem[]): Fields {
  const completed = items.filter((item) => item.done).length;
  return {
    score: items.length === 0 ? 100 : Math.round((completed / items.length) * 100),
    tier: completed === items.length ? 'ready' : completed * 2 >= items.length ? 'almost' : 'starting',
    completed,
    total: items.length,
    missing: items.filter((item) => !item.done).map(({ key, label, fixLink }) => ({ key, label, fixLink })),
  };
}

function settingOf(db: Db, therapistId: number, key: string): unknown {
  const row = db
    .prepare('SELECT value FROM therapist_settings WHERE therapist_id = ? AND key = ?')
    .get(therapistId, key) as { value: string } | undefined;
  return row ? (JSON.parse(row.value) as unknown) : undefined;
}

function profileItems(db: Db, therapistId: number): ReadinessItem[] {
  const me = clinicianOf(db, therapistId);
  return [
    { key: 'name', label: 'Add your full name', fixLink: '/settings', done: !!me.first_name && !!me.last_name },
    { key: 'timezone', label: 'Set your time zone', fixLink: '/settings', done: !!me.preferred_timezone },
    { key: 'license', label: 'Add your license number', fixLink: '/settings#practice', done: !!me.credential_number },
    { key: 'discipline', label: 'Choose your discipline', fixLink: '/settings#practice', done: !!me.discipline },
    { key: 'state', label: 'Choose your practice state', fixLink: '/settings#practice', done: !!me.practice_state },
  ];
}

export function practiceItems(
  db: Db,
  therapistId: number,
  variant: 'licensed' | 'associate' | 'trainee',
): ReadinessItem[] {
  const clients = clientsOf(db, therapistId).filter((c) => c.is_sample === 0);
  const sessions = sessionsOf(db, therapistId);
  const appointments = appointmentsOf(db, therapistId);
  const hours = db.prepare('SELECT COUNT(*) AS n FROM hours_entries WHERE therapist_id = ?').get(therapistId) as {
    n: number;
  };
  const common: ReadinessItem[] = [
    { key: 'first_client', label: 'Add your first client', fixLink: '/patients?new=1', done: clients.length > 0 },
    {
      key: 'first_appointment',
      label: 'Book a session on the schedule',
      fixLink: '/schedule?new=1',
      done: appointments.length > 0,
    },
    {
      key: 'signed_note',
      label: 'Sign your first progress note',
      fixLink: '/workspace',
      done: sessions.some((s) => s.signed_at),
    },
  ];
  if (variant === 'licensed') {
    return [
      ...common,
      {
        key: 'reminders',
        label: 'Turn on appointment reminders',
        fixLink: '/settings',
        done: settingOf(db, therapistId, 'reminders_enabled') !== undefined || appointments.length > 5,
      },
      { key: 'billing', label: 'Set up billing', fixLink: '/billing', done: false },
    ];
  }
  return [
    ...common,
    { key: 'hours', label: 'Log your first supervised hours', fixLink: `/${variant[0]}/hours`, done: hours.n > 0 },
    {
      key: 'timezone',
      label: 'Set your time zone',
      fixLink: '/settings',
      done: !!clinicianOf(db, therapistId).preferred_timezone,
    },
  ];
}

export function readiness(db: Db, therapistId: number): Fields {
  const me = clinicianOf(db, therapistId);
  const variant =
    me.credential_type === 'trainee' ? 'trainee' : me.credential_type === 'associate' ? 'associate' : 'licensed';
  return readinessOf(practiceItems(db, therapistId, variant));
}

export function trendCounts(db: Db, therapistId: number, day: DateTime) {
  const monthStart = day.startOf('month').toISO() ?? '';
  const thisMonth = db
    .prepare(
      `SELECT COUNT(*) AS n FROM assessments a JOIN patients p ON p.id = a.patient_id
       WHERE p.therapist_id = ? AND a.completed_at >= ?`,
    )
    .get(therapistId, DateTime.fromISO(monthStart).toUTC().toISO()) as { n: number };
  const summary = practice(db, therapistId);
  return {
    this_month: thisMonth.n,
    improving: Number(summary.improvements ?? 0),
    worsening: Array.isArray(summary.nonResponders) ? summary.nonResponders.length : 0,
  };
}

export function licensedSummary(db: Db, therapistId: number, now = DateTime.utc()): Fields {
  const { today, todays, next } = todayAndNext(db, therapistId, now);
  const alerts = openAlerts(db, therapistId);
  const sessions = sessionsOf(db, therapistId);
  const unsigned = sessions.filter((s) => s.signed_at === null).length;
  const forms = pendingForms(db, therapistId, now);
  const stale = notSeenRecently(db, therapistId, today);
  const shown = alerts.slice(0, SHOWN_ALERTS);
  const week = today.startOf('week').toISODate() ?? '';
  const day = today.toISODate() ?? '';
  return {
    generated_at: now.toISO(),
    today: day,
    today_appointments: todays.map(appointmentRow),
    next_appointment: next ? appointmentRow(next) : null,
    needs_attention: {
      alerts: shown.map((a) => ({
        id: a.id,
        patient_id: a.patient_id,
        client: a.client_name,
        client_name: a.client_name,
        alert_type: a.alert_type,
        type: a.alert_type,
        severity: a.severity,
        title: a.title,
        description: a.description,
        action_path: a.action_path,
        mobile_action_path: a.mobile_action_path,
      })),
      alert_count: alerts.length,
      unsigned_notes: unsigned,
      pending_forms: forms,
      not_seen_recently: stale,
      // No compliance calendar is kept here: unknown, not zero.
      compliance_due: null,
      more_count: Math.max(0, alerts.length - shown.length),
      total: alerts.length + unsigned + forms + stale,
    },
    revenue_summary: {
      has_invoices: false,
      invoiced_dollars: null,
      paid_dollars: null,
      outstanding_dollars: null,
      past_due_count: null,
      past_due_dollars: null,
    },
    caseload_summary: {
      active_clients: clientsOf(db, therapistId).filter((c) => c.is_sample === 0 && c.status === 'active').length,
      sessions_this_week: sessions.filter((s) => s.session_date >= week && s.session_date <= day).length,
      assessment_trends: trendCounts(db, therapistId, today),
      current_risk_counts: riskCounts(db, therapistId),
    },
    readiness: readinessOf(practiceItems(db, therapistId, 'licensed')),
    profile_completeness: readinessOf(profileItems(db, therapistId)),
  };
}

/** Next birthday of a calendar date of birth, from a calendar day; 29 February falls on the 28th in other years. */
export function nextBirthday(dateOfBirth: string, day: DateTime): { turning_age: number; days_until: number } | null {
  const born = DateTime.fromISO(dateOfBirth, { zone: day.zone });
  if (!born.isValid || born > day) return null;
  const on = (year: number) => {
    const exact = DateTime.fromObject({ year, month: born.month, day: born.day }, { zone: day.zone });
    return exact.isValid ? exact : DateTime.fromObject({ year, month: 2, day: 28 }, { zone: day.zone });
  };
  let next = on(day.year);
  if (next < day) next = on(day.year + 1);
  return { turning_age: next.year - born.year, days_until: Math.round(next.diff(day, 'days').days) };
}

export function birthdays(db: Db, therapistId: number, days: number, now = DateTime.utc()): Fields[] {
  const today = localToday(db, therapistId, now);
  return clientsOf(db, therapistId)
    .filter((c) => c.is_sample === 0 && c.status === 'active' && typeof c.data.date_of_birth === 'string')
    .flatMap((c) => {
      const next = nextBirthday(c.data.date_of_birth as string, today);
      return next && next.days_until <= days ? [{ id: c.id, display_name: nameOf(c), ...next }] : [];
    })
    .sort((a, b) => a.days_until - b.days_until || a.id - b.id);
}
