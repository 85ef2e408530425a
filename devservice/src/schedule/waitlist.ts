import type { Db } from '../db.js';
import { badRequest, conflict, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { isHourMinute } from './time.js';
import { nowIso, patientName, textOrNull } from './rows.js';

/** Clients waiting for a time, and the entry a booking fills. */

const WAITLIST_STATUSES = ['open', 'calling', 'filled', 'cancelled'];

export function listWaitlist(db: Db, therapistId: number, status: string | undefined): Fields[] {
  if (status !== undefined && status !== '' && !WAITLIST_STATUSES.includes(status))
    throw badRequest('Unknown waitlist status.');
  const rows = db
    .prepare(
      `SELECT * FROM waitlist WHERE therapist_id = ? AND (? IS NULL OR status = ?) ORDER BY created_at DESC, id DESC`,
    )
    .all(therapistId, status || null, status || null) as (Fields & {
    patient_id: number | null;
    preferred_window_json: string | null;
  })[];
  return rows.map((r) => {
    const client = patientName(db, therapistId, r.patient_id);
    let window: unknown = null;
    try {
      window = r.preferred_window_json ? JSON.parse(r.preferred_window_json) : null;
    } catch {
      window = null;
    }
    return {
      ...r,
      preferred_window_json: window,
      display_name: client?.name ?? null,
      patient_phone: typeof client?.fields.phone === 'string' ? client.fields.phone : null,
    };
  });
}

function readWindow(value: unknown): Fields | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest('"preferredWindow" must be an object.');
  const f = value as Fields;
  const window: Fields = {};
  if (f.days !== undefined) {
    if (!Array.isArray(f.days) || !f.days.every((d) => Number.isInteger(d) && d >= 0 && d <= 6))
      throw badRequest('Pick days of the week.');
    window.days = [...new Set(f.days as number[])].sort();
  }
  for (const key of ['after', 'before']) {
    if (f[key] === undefined) continue;
    if (!isHourMinute(f[key])) throw badRequest(`"${key}" must be a time (HH:MM).`);
    window[key] = f[key];
  }
  if (typeof window.after === 'string' && typeof window.before === 'string' && window.after >= window.before) {
    throw badRequest('The earliest time must be before the latest.');
  }
  return Object.keys(window).length > 0 ? window : null;
}

export function addToWaitlist(db: Db, therapistId: number, body: Fields): Fields {
  const patientId = body.patientId === undefined || body.patientId === null ? null : Number(body.patientId);
  if (patientId !== null) getPatient(db, therapistId, patientId);
  const minutes = body.requestedDurationMinutes ?? 50;
  if (!Number.isInteger(minutes) || (minutes as number) < 15 || (minutes as number) > 180) {
    throw badRequest('The length must be 15 to 180 minutes.');
  }
  const window = readWindow(body.preferredWindow);
  const result = db
    .prepare(
      `INSERT INTO waitlist (therapist_id, patient_id, from_phone, requested_duration_minutes, preferred_window_json, notes, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      patientId,
      textOrNull(body.fromPhone, 'fromPhone', 40),
      minutes,
      window ? JSON.stringify(window) : null,
      textOrNull(body.notes, 'notes', 2000),
      nowIso(),
    );
  return { id: Number(result.lastInsertRowid) };
}

/** The waitlist entry a booking fills, checked before anything is written. */
export function waitlistEntryFor(db: Db, therapistId: number, value: unknown, patient: Fields | null): number | null {
  if (value === undefined || value === null) return null;
  const id = Number(value);
  if (!Number.isSafeInteger(id) || id <= 0) throw badRequest('"waitlistEntryId" must be a waitlist entry id.');
  const entry = db
    .prepare('SELECT patient_id, status FROM waitlist WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as { patient_id: number | null; status: string } | undefined;
  if (!entry) throw notFound('That waitlist entry is gone.');
  if (entry.status !== 'open' && entry.status !== 'calling')
    throw conflict('WAITLIST_CLOSED', 'That waitlist entry was already filled or cancelled.');
  if (entry.patient_id !== null && patient?.id !== undefined && patient.id !== entry.patient_id)
    throw badRequest('This waitlist entry is for a different client.');
  return id;
}

export function removeFromWaitlist(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM waitlist WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('That waitlist entry is gone.');
}
