import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { badRequest, conflict, type Fields } from '../http.js';
import { createPatient, getPatient } from '../patients/store.js';
import {
  localDay,
  outOfState,
  overlapGroups,
  reminderTimes,
  shiftOccurrence,
  spansOverlap,
  stateOfAddress,
  validZone,
  weeklyStarts,
  withinWorkingHours,
} from './time.js';
import { listAuthorizationRows, stateName } from './authorizations.js';
import { APPOINTMENT_TYPES, type AppointmentRow, nowIso, OPEN, patientName, row, textOrNull } from './rows.js';
import { minutesField, reminderSettings, scheduleProfile } from './settings.js';
import { waitlistEntryFor } from './waitlist.js';

/** Appointments: single, weekly series and calendar blocks; their slots, edits and cancellations. */

export function toAppointment(db: Db, row: AppointmentRow): Fields {
  const client = patientName(db, row.therapist_id, row.patient_id);
  const checkin =
    row.attendance_status === 'no_show'
      ? 'no_show'
      : row.attendance_status === 'late'
        ? 'late'
        : row.attendance_status === 'checked_in'
          ? 'on_time'
          : null;
  return {
    id: row.id,
    patient_id: row.patient_id,
    client_id: client?.code ?? '',
    display_name: row.patient_id === null ? (row.calendar_title ?? 'Calendar block') : (client?.name ?? 'Client'),
    appointment_type: row.appointment_type,
    scheduled_start: row.scheduled_start,
    duration_minutes: row.duration_minutes,
    location: row.location,
    notes: row.notes,
    status: row.status,
    attendance_status: row.attendance_status,
    checked_in_at: row.checked_in_at,
    minutes_late: row.minutes_late,
    checkin_status: checkin,
    session_outcome: row.session_outcome,
    reengaged_at: row.reengaged_at,
    meet_url: row.meet_url,
    recurrence_rule: row.recurrence_rule,
    recurrence_parent_id: row.recurrence_parent_id,
    google_event_id: row.google_event_id,
    jurisdiction_override_reason: row.jurisdiction_override_reason,
    is_sample: row.is_sample === 1,
  };
}

export function getAppointment(db: Db, therapistId: number, id: number): Fields {
  return toAppointment(db, row(db, therapistId, id));
}

/** Instants bounding a listing: starts at or after `from`, before `to`. */
export interface Range {
  from: number;
  to: number;
}

export function listAppointments(db: Db, therapistId: number, range?: Range): Fields[] {
  const rows = db
    .prepare('SELECT * FROM appointments WHERE therapist_id = ? ORDER BY scheduled_start, id')
    .all(therapistId) as AppointmentRow[];
  // Starts are stored with the offset they were booked in, so they are compared as instants, and
  // only the rows in range pay for the client lookup each listed one needs.
  const inRange = range
    ? rows.filter((r) => {
        const start = Date.parse(r.scheduled_start);
        return start >= range.from && start < range.to;
      })
    : rows;
  return inRange.map((r) => toAppointment(db, r));
}

/** The client's next session that has not ended: a cancelled or only requested one is not a session. */
export function nextAppointmentOf(db: Db, therapistId: number, patientId: number, now = DateTime.utc()): string | null {
  const rows = db
    .prepare(
      `SELECT scheduled_start, duration_minutes FROM appointments
       WHERE therapist_id = ? AND patient_id = ? AND status IN ('scheduled', 'in_progress') ORDER BY scheduled_start`,
    )
    .all(therapistId, patientId) as { scheduled_start: string; duration_minutes: number }[];
  const open = rows.find(
    (r) => DateTime.fromISO(r.scheduled_start).plus({ minutes: r.duration_minutes }).toMillis() > now.toMillis(),
  );
  return open?.scheduled_start ?? null;
}

function openRows(db: Db, therapistId: number, exclude: number[] = []): AppointmentRow[] {
  const rows = db
    .prepare(
      `SELECT * FROM appointments WHERE therapist_id = ? AND status IN ('scheduled', 'requested', 'in_progress')`,
    )
    .all(therapistId) as AppointmentRow[];
  return rows.filter((r) => !exclude.includes(r.id));
}

export function conflictGroups(db: Db, therapistId: number): Fields[][] {
  return overlapGroups(openRows(db, therapistId)).map((group) =>
    group.map((r) => {
      const a = toAppointment(db, r);
      return {
        id: a.id,
        display_name: a.display_name,
        scheduled_start: a.scheduled_start,
        appointment_type: a.appointment_type,
      };
    }),
  );
}

export interface SaveOptions {
  force: boolean;
  overrideReason: string | null;
  zone: string;
}

function checkSlots(
  db: Db,
  therapistId: number,
  slots: { scheduled_start: string; duration_minutes: number }[],
  exclude: number[],
  options: SaveOptions,
  patient: Fields | null,
  isBlock: boolean,
): void {
  const profile = scheduleProfile(db, therapistId);
  if (!isBlock && profile.working_hours) {
    const outside = slots.find(
      (s) => !withinWorkingHours(s.scheduled_start, s.duration_minutes, profile.working_hours!, options.zone),
    );
    if (outside) {
      const hours = profile.working_hours;
      throw badRequest(
        `That time is outside your working hours (${hours.start}–${hours.end}). Change them under scheduling settings to book it.`,
      );
    }
  }
  if (!isBlock && patient && !options.overrideReason) {
    const state = stateOfAddress(patient.address);
    const authorizations = listAuthorizationRows(db, therapistId);
    if (slots.some((s) => outOfState(authorizations, state, localDay(s.scheduled_start, options.zone)))) {
      throw conflict('JURISDICTION_WARNING', 'This client is in a state you have not added.', {
        jurisdiction: {
          state,
          message: `This client's address is in ${stateName(state ?? '')}, and you have not added an active authorization there.`,
        },
      });
    }
  }
  if (!options.force) {
    const existing = openRows(db, therapistId, exclude);
    const clashes = existing.filter((e) => slots.some((s) => spansOverlap(s, e)));
    if (clashes.length > 0) {
      throw conflict('APPOINTMENT_CONFLICT', 'This time overlaps another appointment.', {
        conflicts: clashes.slice(0, 10).map((r) => {
          const a = toAppointment(db, r);
          return {
            id: a.id,
            display_name: a.display_name,
            scheduled_start: a.scheduled_start,
            appointment_type: a.appointment_type,
          };
        }),
      });
    }
  }
}

function readNewPatient(value: unknown): Fields | null {
  if (!value || typeof value !== 'object') return null;
  const f = value as Fields;
  const pick = (k: string, max: number) => {
    const v = f[k];
    if (v === null || v === undefined) return null;
    if (typeof v !== 'string') throw badRequest(`"${k}" must be text.`);
    const t = v.trim();
    if (t.length > max) throw badRequest(`"${k}" is too long.`);
    return t || null;
  };
  const first = pick('first_name', 100);
  const last = pick('last_name', 100);
  const email = pick('email', 254);
  if (!first && !last) throw badRequest('Add at least a first or last name for the new client.');
  if (email && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email))
    throw badRequest("That email doesn't look right. Double-check and try again.");
  return {
    first_name: first,
    last_name: last,
    phone: pick('phone', 40),
    email,
    display_name: [first, last].filter(Boolean).join(' '),
  };
}

function startField(value: unknown): string {
  if (typeof value !== 'string' || !/(Z|[+-]\d{2}:?\d{2})$/i.test(value.trim()))
    throw badRequest('Date and time required.');
  const parsed = DateTime.fromISO(value.trim(), { setZone: true });
  if (!parsed.isValid) throw badRequest('Date and time required.');
  return parsed.toUTC().toISO({ suppressMilliseconds: true })!;
}

/** Creates one appointment, a weekly series, or a calendar block (camelCase body as the client sends it). */
export function createAppointments(db: Db, therapistId: number, body: Fields): Fields[] {
  const profile = scheduleProfile(db, therapistId);
  const zone = validZone(body.timeZone, profile.time_zone);
  const isBlock = body.calendarBlock === true || body.appointmentType === 'calendar_block';
  const start = startField(body.scheduledStart);
  const duration = minutesField(body.durationMinutes, profile.default_session_duration);
  const location = textOrNull(body.location, 'location', 500);
  const notes = textOrNull(body.notes, 'notes', 8000);
  const options: SaveOptions = {
    force: body.force === true,
    overrideReason: textOrNull(body.jurisdictionOverrideReason, 'jurisdictionOverrideReason', 1000),
    zone,
  };
  let type = isBlock ? 'calendar_block' : String(body.appointmentType ?? profile.default_appointment_type);
  if (!isBlock && !APPOINTMENT_TYPES.includes(type)) type = 'individual';
  const title = isBlock ? (textOrNull(body.calendarTitle, 'calendarTitle', 200) ?? 'Calendar block') : null;

  let patient: Fields | null = null;
  let newPatient: Fields | null = null;
  if (!isBlock) {
    if (body.patientId !== undefined && body.patientId !== null) {
      const id = Number(body.patientId);
      if (!Number.isSafeInteger(id) || id <= 0) throw badRequest('Please select a client.');
      patient = getPatient(db, therapistId, id);
    } else {
      newPatient = readNewPatient(body.newPatient);
      if (!newPatient) throw badRequest('Please select a client.');
      patient = newPatient;
    }
  }
  const weekly = !isBlock && body.recurrenceRule === 'WEEKLY';
  let until: string | null = null;
  if (weekly && typeof body.recurrenceUntil === 'string' && body.recurrenceUntil !== '') {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(body.recurrenceUntil) || !DateTime.fromISO(body.recurrenceUntil).isValid) {
      throw badRequest('The end date must be a date.');
    }
    until = body.recurrenceUntil;
    if (until < localDay(start, zone)) throw badRequest('The end date must be on or after the first session.');
  }
  const starts = weekly ? weeklyStarts(start, zone, until) : [start];
  const slots = starts.map((s) => ({ scheduled_start: s, duration_minutes: duration }));
  checkSlots(db, therapistId, slots, [], options, patient, isBlock);
  const waitlistEntry = isBlock ? null : waitlistEntryFor(db, therapistId, body.waitlistEntryId, patient);

  return db.transaction(() => {
    const patientId = newPatient
      ? createPatient(db, therapistId, newPatient).id
      : ((patient?.id as number | undefined) ?? null);
    const insert = db.prepare(
      `INSERT INTO appointments (therapist_id, patient_id, appointment_type, calendar_title, scheduled_start, duration_minutes,
         location, notes, recurrence_rule, recurrence_parent_id, jurisdiction_override_reason, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    const stamp = nowIso();
    let parent: number | null = null;
    const ids: number[] = [];
    for (const [index, s] of starts.entries()) {
      const result = insert.run(
        therapistId,
        patientId,
        type,
        title,
        s,
        duration,
        location,
        notes,
        weekly && index === 0 ? 'WEEKLY' : null,
        weekly && index > 0 ? parent : null,
        options.overrideReason,
        stamp,
        stamp,
      );
      const id = Number(result.lastInsertRowid);
      if (index === 0) parent = id;
      ids.push(id);
      queueReminders(db, therapistId, id, s, zone);
    }
    // The entry is filled in the same transaction, so a booking that fails leaves it waiting.
    if (waitlistEntry !== null) {
      db.prepare(`UPDATE waitlist SET status = 'filled', filled_appointment_id = ? WHERE id = ?`).run(
        ids[0],
        waitlistEntry,
      );
    }
    return ids.map((id) => getAppointment(db, therapistId, id));
  })();
}

function queueReminders(db: Db, therapistId: number, appointmentId: number, start: string, zone: string): void {
  const settings = reminderSettings(db, therapistId);
  db.prepare('DELETE FROM appointment_reminders WHERE appointment_id = ? AND sent_at IS NULL').run(appointmentId);
  if (!settings.enabled) return;
  const insert = db.prepare('INSERT INTO appointment_reminders (appointment_id, send_at) VALUES (?, ?)');
  for (const at of reminderTimes(
    start,
    settings.offsets,
    { start: settings.quiet_start, end: settings.quiet_end },
    zone,
  )) {
    insert.run(appointmentId, at);
  }
}

function seriesRoot(r: AppointmentRow): number | null {
  if (r.recurrence_parent_id) return r.recurrence_parent_id;
  if (r.recurrence_rule) return r.id;
  return null;
}

function seriesFrom(db: Db, therapistId: number, r: AppointmentRow): AppointmentRow[] {
  const root = seriesRoot(r);
  if (root === null) return [r];
  return (
    db
      .prepare(
        `SELECT * FROM appointments WHERE therapist_id = ? AND (id = ? OR recurrence_parent_id = ?)
           AND scheduled_start >= ? AND status IN ('scheduled', 'requested') ORDER BY scheduled_start`,
      )
      .all(therapistId, root, root, r.scheduled_start) as AppointmentRow[]
  ).concat(r.status === 'scheduled' || r.status === 'requested' ? [] : [r]);
}

/** Edits one appointment, or with scope "following" it and the later ones of its series. */
export function updateAppointment(db: Db, therapistId: number, id: number, body: Fields): Fields[] {
  const current = row(db, therapistId, id);
  if (!OPEN.includes(current.status)) throw badRequest('Only an open appointment can be changed.');
  const profile = scheduleProfile(db, therapistId);
  const zone = validZone(body.timeZone, profile.time_zone);
  const following = body.scope === 'following';
  const start = body.scheduled_start === undefined ? current.scheduled_start : startField(body.scheduled_start);
  const duration =
    body.duration_minutes === undefined
      ? current.duration_minutes
      : minutesField(body.duration_minutes, current.duration_minutes);
  const type =
    body.appointment_type === undefined || current.patient_id === null
      ? current.appointment_type
      : APPOINTMENT_TYPES.includes(String(body.appointment_type))
        ? String(body.appointment_type)
        : current.appointment_type;
  const location = body.location === undefined ? current.location : textOrNull(body.location, 'location', 500);
  const notes = body.notes === undefined ? current.notes : textOrNull(body.notes, 'notes', 8000);
  const options: SaveOptions = {
    force: body.force === true,
    overrideReason: textOrNull(body.jurisdictionOverrideReason, 'jurisdictionOverrideReason', 1000),
    zone,
  };
  const targets = following ? seriesFrom(db, therapistId, current) : [current];
  const moved = targets.map((t) => ({
    id: t.id,
    scheduled_start:
      t.id === current.id ? start : shiftOccurrence(t.scheduled_start, current.scheduled_start, start, zone),
    duration_minutes: duration,
  }));
  const patient =
    current.patient_id === null ? null : (patientName(db, therapistId, current.patient_id)?.fields ?? null);
  checkSlots(
    db,
    therapistId,
    moved,
    moved.map((m) => m.id),
    options,
    patient,
    current.patient_id === null,
  );
  return db.transaction(() => {
    const update = db.prepare(
      `UPDATE appointments SET scheduled_start = ?, duration_minutes = ?, appointment_type = ?, location = ?, notes = ?,
         jurisdiction_override_reason = COALESCE(?, jurisdiction_override_reason), updated_at = ? WHERE id = ?`,
    );
    for (const m of moved) {
      update.run(m.scheduled_start, duration, type, location, notes, options.overrideReason, nowIso(), m.id);
      queueReminders(db, therapistId, m.id, m.scheduled_start, zone);
    }
    return moved.map((m) => getAppointment(db, therapistId, m.id));
  })();
}

export function cancelAppointments(db: Db, therapistId: number, id: number, following: boolean): number[] {
  const current = row(db, therapistId, id);
  const targets = following ? seriesFrom(db, therapistId, current) : [current];
  const ids = targets.filter((t) => t.status !== 'cancelled').map((t) => t.id);
  db.transaction(() => {
    const cancel = db.prepare(`UPDATE appointments SET status = 'cancelled', updated_at = ? WHERE id = ?`);
    for (const target of ids) cancel.run(nowIso(), target);
    db.prepare(
      `DELETE FROM appointment_reminders WHERE sent_at IS NULL AND appointment_id IN (SELECT value FROM json_each(?))`,
    ).run(JSON.stringify(ids));
  })();
  return ids.length > 0 ? ids : [id];
}
