import { randomBytes } from 'node:crypto';
import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields } from '../http.js';
import { type AppointmentRow, nowIso, patientName, row } from './rows.js';
import { reminderSettings, scheduleProfile } from './settings.js';
import { getAppointment, toAppointment } from './store.js';

/** What happened to an appointment: check-in, no-show, outcome, request decisions, links, reminder text. */

function requireScheduled(r: AppointmentRow, action: string): void {
  if (r.status !== 'scheduled')
    throw new ApiError(409, `Only a scheduled appointment can be ${action}.`, { code: 'NOT_SCHEDULED' });
}

export function checkIn(db: Db, therapistId: number, id: number, requested: unknown, now = DateTime.utc()): Fields {
  const r = row(db, therapistId, id);
  requireScheduled(r, 'checked in');
  if (requested === 'no_show') return markNoShow(db, therapistId, id);
  const late = Math.max(0, Math.floor(now.diff(DateTime.fromISO(r.scheduled_start), 'minutes').minutes));
  const attendance = requested === 'on_time' || late <= 5 ? 'checked_in' : 'late';
  const minutesLate = attendance === 'late' ? late : 0;
  const checkedInAt = now.toISO({ suppressMilliseconds: true })!;
  db.prepare(
    `UPDATE appointments SET status = 'in_progress', attendance_status = ?, checked_in_at = ?, minutes_late = ?, updated_at = ? WHERE id = ?`,
  ).run(attendance, checkedInAt, minutesLate, nowIso(), id);
  return {
    attendance_status: attendance,
    checked_in_at: checkedInAt,
    minutes_late: minutesLate,
    appointment: getAppointment(db, therapistId, id),
    message:
      r.patient_id === null
        ? 'Checked in. This is a calendar block, so there is no chart to open.'
        : attendance === 'late'
          ? `Checked in, ${minutesLate} min late.`
          : 'Checked in on time.',
  };
}

export function markNoShow(db: Db, therapistId: number, id: number): Fields {
  const r = row(db, therapistId, id);
  requireScheduled(r, 'marked as a no-show');
  db.prepare(
    `UPDATE appointments SET status = 'no_show', attendance_status = 'no_show', session_outcome = 'no_show', updated_at = ? WHERE id = ?`,
  ).run(nowIso(), id);
  return { message: 'Marked as a no-show.', appointment: getAppointment(db, therapistId, id) };
}

export const OUTCOMES = ['happened', 'no_show', 'cancelled', 'rescheduled'];

export function unconfirmed(db: Db, therapistId: number, now = DateTime.utc()): Fields[] {
  const rows = db
    .prepare(
      `SELECT * FROM appointments WHERE therapist_id = ? AND patient_id IS NOT NULL AND session_outcome IS NULL
         AND status IN ('scheduled', 'in_progress') AND scheduled_start >= ? ORDER BY scheduled_start`,
    )
    .all(therapistId, now.minus({ days: 30 }).toISO()) as AppointmentRow[];
  return rows
    .filter((r) => DateTime.fromISO(r.scheduled_start).plus({ minutes: r.duration_minutes }) < now)
    .map((r) => toAppointment(db, r));
}

/**
 * Records what happened in a past session. Whether an hour is logged is the hours log's business;
 * until that log exists in this service nothing is logged and the answer says so.
 */
export function recordOutcome(db: Db, therapistId: number, id: number, outcome: unknown): Fields {
  if (typeof outcome !== 'string' || !OUTCOMES.includes(outcome))
    throw badRequest('Choose what happened in this session.');
  row(db, therapistId, id);
  const status = outcome === 'happened' ? 'completed' : outcome;
  db.prepare(`UPDATE appointments SET session_outcome = ?, status = ?, updated_at = ? WHERE id = ?`).run(
    outcome,
    status,
    nowIso(),
    id,
  );
  return { hours_logged: false, appointment: getAppointment(db, therapistId, id) };
}

export function decideRequest(db: Db, therapistId: number, id: number, confirm: boolean): Fields {
  const r = row(db, therapistId, id);
  if (r.status !== 'requested') throw badRequest('This time was not a client request.');
  db.prepare('UPDATE appointments SET status = ?, updated_at = ? WHERE id = ?').run(
    confirm ? 'scheduled' : 'cancelled',
    nowIso(),
    id,
  );
  return { ok: true, appointment: getAppointment(db, therapistId, id) };
}

export function newMeetLink(db: Db, therapistId: number, id: number): Fields {
  row(db, therapistId, id);
  const code = randomBytes(6).toString('hex');
  const url = `https://meet.nuvo.test/${code.slice(0, 3)}-${code.slice(3, 7)}-${code.slice(7, 10)}`;
  db.prepare('UPDATE appointments SET meet_url = ?, updated_at = ? WHERE id = ?').run(url, nowIso(), id);
  return { appointment: getAppointment(db, therapistId, id) };
}

/** The text of a reminder as the client receives it. */
export function reminderText(db: Db, therapistId: number, id: number): { to: string; text: string } {
  const r = row(db, therapistId, id);
  requireScheduled(r, 'reminded');
  const client = patientName(db, therapistId, r.patient_id);
  if (!client) throw badRequest('A calendar block has no client to remind.');
  const phone = typeof client.fields.phone === 'string' ? client.fields.phone.trim() : '';
  if (!phone) throw badRequest('This client has no mobile number on file.');
  if (client.fields.sms_consent !== 1) throw badRequest("This client hasn't agreed to text messages.");
  const therapist = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(therapistId) as {
    first_name: string;
    last_name: string;
  };
  const zone = scheduleProfile(db, therapistId).time_zone;
  const start = DateTime.fromISO(r.scheduled_start, { zone: 'utc' }).setZone(zone);
  const settings = reminderSettings(db, therapistId);
  const clinician = `${therapist.first_name} ${therapist.last_name}`.trim();
  const text = settings.template
    .replaceAll('{practice}', clinician)
    .replaceAll('{clinician}', clinician)
    .replaceAll('{date}', start.toFormat('EEE, LLL d'))
    .replaceAll('{time}', start.toFormat('h:mm a'));
  return { to: phone, text };
}
