import type { FastifyPluginAsync } from 'fastify';
import type { Db } from '../db.js';
import { ApiError, badRequest, bodyOf, type Fields, idParam, notFound, text } from '../http.js';
import { addDays, clinicianToday, clinicianZone, startOfDay } from '../shared/clinicianDay.js';
import { activeChart, type PortalChart } from './charts.js';
import { logActivity, portalAppointments } from './home.js';

export const NOTICE_HOURS = 24;
const REQUEST_TYPES = new Set(['reschedule', 'cancel', 'telehealth']);
/** Session starts offered to clients, in the clinician's own hours: late morning, early and late afternoon. */
const SLOT_HOURS = [10, 13, 16];
const SLOT_DAYS = 14;
const SESSION_MINUTES = 50;

function requestsOf(db: Db, patientId: number): Fields[] {
  return db
    .prepare(
      `SELECT id, appointment_id, request_type, message, slot_start, status, therapist_response, created_at, decided_at
       FROM portal_appointment_requests WHERE patient_id = ? ORDER BY created_at DESC, id DESC`,
    )
    .all(patientId) as Fields[];
}

/** Open starts over the next two weeks on weekdays, minus any the clinician already has booked. */
export function openSlots(db: Db, therapistId: number, at = new Date()): { start: string; label: string }[] {
  const zone = clinicianZone(db, therapistId);
  const today = clinicianToday(db, therapistId, at);
  const booked = db
    .prepare(
      "SELECT scheduled_start, duration_minutes FROM appointments WHERE therapist_id = ? AND status IN ('scheduled', 'requested', 'in_progress') AND scheduled_start >= ?",
    )
    .all(therapistId, at.toISOString()) as { scheduled_start: string; duration_minutes: number }[];
  const busy = booked.map((b) => [
    Date.parse(b.scheduled_start),
    Date.parse(b.scheduled_start) + b.duration_minutes * 60_000,
  ]);
  const slots: { start: string; label: string }[] = [];
  for (let offset = 1; offset <= SLOT_DAYS; offset += 1) {
    const day = startOfDay(addDays(today, offset), zone);
    if (day.weekday > 5) continue;
    for (const hour of SLOT_HOURS) {
      const start = day.set({ hour });
      const from = start.toMillis();
      const to = from + SESSION_MINUTES * 60_000;
      if (busy.some(([b0, b1]) => from < (b1 as number) && (b0 as number) < to)) continue;
      slots.push({ start: start.toUTC().toISO() ?? '', label: start.toFormat('cccc, LLL d · h:mm a') });
    }
  }
  return slots;
}

function ownAppointment(db: Db, chart: PortalChart, id: number): Fields {
  const row = db
    .prepare('SELECT id, status FROM appointments WHERE id = ? AND patient_id = ?')
    .get(id, chart.patientId) as Fields | undefined;
  if (!row) throw notFound('That appointment is not on your chart.');
  return row;
}

/** The client's appointments and their change requests; a decided request may be followed by a new one. */
export const appointmentRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;

  app.get('/client-portal/appointments', async (request) => {
    const chart = activeChart(db, request);
    const appointments = portalAppointments(db, chart);
    // The home checklist's "see your next appointment": noted once, the first time the list is opened.
    const seen = db
      .prepare("SELECT 1 FROM portal_activity WHERE account_id = ? AND action = 'Viewed appointments'")
      .get(chart.accountId);
    if (!seen) logActivity(db, chart.accountId, 'Viewed appointments');
    const now = Date.now();
    const late = appointments
      .filter((a) => {
        const start = Date.parse(String(a.scheduled_start));
        return start >= now && start - now < NOTICE_HOURS * 3_600_000;
      })
      .map((a) => a.id);
    return {
      appointments,
      requests: requestsOf(db, chart.patientId),
      cancellation_policy: { notice_hours: NOTICE_HOURS, late_appointment_ids: late },
    };
  });

  app.get('/client-portal/availability', async (request) => {
    const chart = activeChart(db, request);
    const slots = openSlots(db, chart.therapistId);
    return { available: slots.length > 0, reason: slots.length > 0 ? null : 'no_open_times', slots };
  });

  app.post('/client-portal/appointments/book', async (request) => {
    const chart = activeChart(db, request);
    const wanted = text(bodyOf(request), 'slot_start', { max: 40 });
    // Only a start the service offered may be asked for: nothing typed lands on the calendar.
    const slot = openSlots(db, chart.therapistId).find((s) => s.start === wanted);
    if (!slot) throw new ApiError(409, 'That time is no longer open. Choose another.');
    const at = new Date().toISOString();
    const id = db.transaction(() => {
      const appointmentId = Number(
        db
          .prepare(
            `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, created_at, updated_at)
             VALUES (?, ?, 'session', ?, ?, 'requested', ?, ?)`,
          )
          .run(chart.therapistId, chart.patientId, slot.start, SESSION_MINUTES, at, at).lastInsertRowid,
      );
      db.prepare(
        "INSERT INTO portal_appointment_requests (patient_id, appointment_id, request_type, slot_start, message, created_at) VALUES (?, ?, 'book', ?, '', ?)",
      ).run(chart.patientId, appointmentId, slot.start, at);
      return appointmentId;
    })();
    logActivity(db, chart.accountId, 'Asked for an appointment');
    return { appointment_id: id, status: 'requested' };
  });

  app.post('/client-portal/appointments/:id/request', async (request) => {
    const chart = activeChart(db, request);
    const appointmentId = idParam(request);
    ownAppointment(db, chart, appointmentId);
    const fields = bodyOf(request);
    const type = text(fields, 'request_type', { max: 20 });
    if (!REQUEST_TYPES.has(type)) throw badRequest('Choose what you would like to change.');
    const pending = db
      .prepare("SELECT 1 FROM portal_appointment_requests WHERE appointment_id = ? AND status = 'pending'")
      .get(appointmentId);
    if (pending) throw new ApiError(409, 'Your clinician has not answered your last request for this appointment yet.');
    db.prepare(
      'INSERT INTO portal_appointment_requests (patient_id, appointment_id, request_type, message, created_at) VALUES (?, ?, ?, ?, ?)',
    ).run(chart.patientId, appointmentId, type, text(fields, 'message', { max: 1000 }), new Date().toISOString());
    logActivity(db, chart.accountId, 'Asked to change an appointment');
    return { requests: requestsOf(db, chart.patientId) };
  });
};
