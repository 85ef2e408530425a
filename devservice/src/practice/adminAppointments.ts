import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { createAppointments } from '../schedule/store.js';
import { logActivity } from './activity.js';
import { consoleMembership, practiceClinicians } from './store.js';

/**
 * An admin books on behalf of the clinician who owns the chart, through the schedule's own
 * rules (working hours, state authorizations, overlaps), so the console cannot book what the
 * clinician could not.
 */
export function practiceAdminAppointment(db: Db, actorId: number, body: Fields): Fields {
  const { practice_id: practiceId } = consoleMembership(db, actorId);
  const patientId = Number(body.patient_id);
  if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Pick a client first.');
  const owner = db
    .prepare("SELECT therapist_id FROM patients WHERE id = ? AND status = 'active'")
    .pluck()
    .get(patientId) as number | undefined;
  if (owner === undefined || !practiceClinicians(db, practiceId).includes(owner)) throw notFound('Client not found.');
  const minutes =
    body.duration_minutes === undefined || body.duration_minutes === null ? 50 : Number(body.duration_minutes);
  if (!Number.isInteger(minutes) || minutes < 1 || minutes > 600) throw badRequest('Minutes must be at least 1.');
  const location = typeof body.location === 'string' && body.location.trim() ? body.location.trim() : 'Telehealth';
  const created = createAppointments(db, owner, {
    patientId,
    scheduledStart: body.scheduled_start,
    durationMinutes: minutes,
    location,
  });
  const clientId = db.prepare('SELECT client_id FROM patients WHERE id = ?').pluck().get(patientId) as string;
  logActivity(db, practiceId, actorId, 'appointment_booked', `Appointment booked for ${clientId}.`);
  return {
    appointments: created.map((a) => ({
      id: a.id,
      scheduled_start: a.scheduled_start,
      duration_minutes: a.duration_minutes,
      location: a.location,
    })),
  };
}
