import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';

/** The appointment row and the small readers every part of the schedule shares. */

export const APPOINTMENT_TYPES = ['individual', 'couple', 'family', 'group', 'phone', 'intake', 'crisis'];
export const OPEN = ['scheduled', 'requested', 'in_progress'];

export interface AppointmentRow {
  id: number;
  therapist_id: number;
  patient_id: number | null;
  appointment_type: string;
  calendar_title: string | null;
  scheduled_start: string;
  duration_minutes: number;
  location: string | null;
  notes: string | null;
  status: string;
  attendance_status: string | null;
  checked_in_at: string | null;
  minutes_late: number | null;
  session_outcome: string | null;
  reengaged_at: string | null;
  meet_url: string | null;
  recurrence_rule: string | null;
  recurrence_parent_id: number | null;
  google_event_id: string | null;
  import_key: string | null;
  jurisdiction_override_reason: string | null;
  is_sample: number;
  created_at: string;
  updated_at: string;
}

export const nowIso = () => new Date().toISOString();

export function patientName(
  db: Db,
  therapistId: number,
  patientId: number | null,
): { name: string; code: string; fields: Fields } | null {
  if (patientId === null) return null;
  try {
    const patient = getPatient(db, therapistId, patientId);
    const name =
      (typeof patient.display_name === 'string' && patient.display_name) ||
      [patient.first_name, patient.last_name].filter((p) => typeof p === 'string' && p).join(' ') ||
      patient.client_id;
    return { name, code: patient.client_id, fields: patient };
  } catch {
    return null;
  }
}

export function row(db: Db, therapistId: number, id: number): AppointmentRow {
  const found = db.prepare('SELECT * FROM appointments WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    AppointmentRow | undefined;
  if (!found) throw notFound('Appointment not found.');
  return found;
}

export function textOrNull(value: unknown, key: string, max: number): string | null {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  const t = value.trim();
  if (t.length > max) throw badRequest(`"${key}" is too long.`);
  return t || null;
}
