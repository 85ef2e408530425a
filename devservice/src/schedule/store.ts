import { randomBytes } from 'node:crypto';
import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, notFound } from '../http.js';
import { createPatient, getPatient, parseFields } from '../patients/store.js';
import { clinicianToday, daysBetween, now, writtenDay } from '../shared/clinicianDay.js';
import {
  type Authorization,
  isHourMinute,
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
  type WorkingHours,
} from './time.js';

export const APPOINTMENT_TYPES = ['individual', 'couple', 'family', 'group', 'phone', 'intake', 'crisis'];
const OPEN = ['scheduled', 'requested', 'in_progress'];

interface AppointmentRow {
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

const nowIso = () => new Date().toISOString();

// ---------------------------------------------------------------- settings

export function getSetting<T>(db: Db, therapistId: number, key: string, fallback: T): T {
  const value = db
    .prepare('SELECT value FROM schedule_settings WHERE therapist_id = ? AND key = ?')
    .pluck()
    .get(therapistId, key) as string | undefined;
  if (value === undefined) return fallback;
  try {
    return JSON.parse(value) as T;
  } catch {
    return fallback;
  }
}

export function putSetting(db: Db, therapistId: number, key: string, value: unknown): void {
  db.prepare(
    `INSERT INTO schedule_settings (therapist_id, key, value) VALUES (?, ?, ?)
     ON CONFLICT (therapist_id, key) DO UPDATE SET value = excluded.value`,
  ).run(therapistId, key, JSON.stringify(value));
}

export interface ScheduleProfile {
  working_hours: WorkingHours | null;
  telehealth_url: string | null;
  default_session_duration: number;
  default_appointment_type: string;
  time_zone: string;
}

export function scheduleProfile(db: Db, therapistId: number): ScheduleProfile {
  const zone = db.prepare('SELECT preferred_timezone FROM therapists WHERE id = ?').pluck().get(therapistId);
  const stored = getSetting<Partial<ScheduleProfile>>(db, therapistId, 'profile', {});
  return {
    working_hours: stored.working_hours ?? null,
    telehealth_url: stored.telehealth_url ?? null,
    default_session_duration: stored.default_session_duration ?? 50,
    default_appointment_type: stored.default_appointment_type ?? 'individual',
    time_zone: validZone(stored.time_zone ?? zone, 'UTC'),
  };
}

export function updateScheduleProfile(db: Db, therapistId: number, body: Fields): ScheduleProfile {
  const current = getSetting<Partial<ScheduleProfile>>(db, therapistId, 'profile', {});
  const next: Partial<ScheduleProfile> = { ...current };
  if ('working_hours' in body) next.working_hours = readWorkingHours(body.working_hours);
  if ('telehealth_url' in body) {
    const url = typeof body.telehealth_url === 'string' ? body.telehealth_url.trim() : '';
    if (url !== '' && !/^https:\/\/[^\s]+$/i.test(url)) throw badRequest('The video link must start with https://.');
    if (url.length > 500) throw badRequest('The video link is too long.');
    next.telehealth_url = url || null;
  }
  if ('default_session_duration' in body)
    next.default_session_duration = minutesField(body.default_session_duration, 50);
  if ('default_appointment_type' in body) {
    const type = String(body.default_appointment_type ?? '');
    if (!APPOINTMENT_TYPES.includes(type)) throw badRequest('Choose one of the appointment types.');
    next.default_appointment_type = type;
  }
  if ('time_zone' in body) {
    const zone = validZone(body.time_zone, '');
    if (!zone) throw badRequest('That time zone is not known.');
    next.time_zone = zone;
  }
  putSetting(db, therapistId, 'profile', next);
  return scheduleProfile(db, therapistId);
}

function readWorkingHours(value: unknown): WorkingHours | null {
  if (value === null) return null;
  const fields = (value && typeof value === 'object' ? value : {}) as Fields;
  const days = Array.isArray(fields.days)
    ? [
        ...new Set(
          fields.days.filter((d): d is number => Number.isInteger(d) && (d as number) >= 0 && (d as number) <= 6),
        ),
      ].sort()
    : [];
  if (!isHourMinute(fields.start) || !isHourMinute(fields.end) || fields.start >= fields.end || days.length === 0) {
    throw badRequest('Pick at least one day and a start time earlier than the end time.');
  }
  return { start: fields.start, end: fields.end, days };
}

function minutesField(value: unknown, fallback: number): number {
  if (value === undefined || value === null || value === '') return fallback;
  const number = typeof value === 'string' ? Number(value) : value;
  if (typeof number !== 'number' || !Number.isInteger(number) || number < 5 || number > 720) {
    throw badRequest('The length must be a whole number of minutes from 5 to 720.');
  }
  return number;
}

export const REMINDER_OFFSETS = [10080, 2880, 1440, 120, 60, 30];
export const MAX_OFFSETS = 4;
export interface ReminderSettings {
  enabled: boolean;
  offsets: number[];
  quiet_start: string;
  quiet_end: string;
  template: string;
}
export const DEFAULT_REMINDERS: ReminderSettings = {
  enabled: true,
  offsets: [1440, 120],
  quiet_start: '21:00',
  quiet_end: '08:00',
  template: 'Reminder: you have an appointment with {practice} on {date} at {time}.',
};

export function reminderSettings(db: Db, therapistId: number): ReminderSettings {
  return { ...DEFAULT_REMINDERS, ...getSetting<Partial<ReminderSettings>>(db, therapistId, 'reminders', {}) };
}

export function saveReminderSettings(db: Db, therapistId: number, body: Fields): ReminderSettings {
  const offsets = Array.isArray(body.offsets) ? body.offsets : [];
  if (!offsets.every((o) => typeof o === 'number' && REMINDER_OFFSETS.includes(o))) {
    throw badRequest('Choose reminder times from the list.');
  }
  const unique = [...new Set(offsets as number[])].sort((a, b) => b - a);
  if (unique.length > MAX_OFFSETS) throw badRequest(`Choose at most ${MAX_OFFSETS} reminder times.`);
  const template = typeof body.template === 'string' ? body.template.trim() : DEFAULT_REMINDERS.template;
  if (template.length > 320) throw badRequest('The reminder text must be at most 320 characters.');
  const quietStart = isHourMinute(body.quiet_start) ? body.quiet_start : DEFAULT_REMINDERS.quiet_start;
  const quietEnd = isHourMinute(body.quiet_end) ? body.quiet_end : DEFAULT_REMINDERS.quiet_end;
  const settings: ReminderSettings = {
    enabled: body.enabled !== false,
    offsets: unique,
    quiet_start: quietStart,
    quiet_end: quietEnd,
    template: template || DEFAULT_REMINDERS.template,
  };
  putSetting(db, therapistId, 'reminders', settings);
  return settings;
}

// ---------------------------------------------------------------- appointments

function patientName(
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

function row(db: Db, therapistId: number, id: number): AppointmentRow {
  const found = db.prepare('SELECT * FROM appointments WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    AppointmentRow | undefined;
  if (!found) throw notFound('Appointment not found.');
  return found;
}

export function getAppointment(db: Db, therapistId: number, id: number): Fields {
  return toAppointment(db, row(db, therapistId, id));
}

export function listAppointments(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM appointments WHERE therapist_id = ? ORDER BY scheduled_start, id')
    .all(therapistId) as AppointmentRow[];
  return rows.map((r) => toAppointment(db, r));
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

function textOrNull(value: unknown, key: string, max: number): string | null {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  const t = value.trim();
  if (t.length > max) throw badRequest(`"${key}" is too long.`);
  return t || null;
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

export function queuedReminders(db: Db, appointmentId: number): string[] {
  return db
    .prepare('SELECT send_at FROM appointment_reminders WHERE appointment_id = ? AND sent_at IS NULL ORDER BY send_at')
    .pluck()
    .all(appointmentId) as string[];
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

// ---------------------------------------------------------------- state authorizations

export const STATES: [string, string][] = [
  ['AL', 'Alabama'],
  ['AK', 'Alaska'],
  ['AZ', 'Arizona'],
  ['AR', 'Arkansas'],
  ['CA', 'California'],
  ['CO', 'Colorado'],
  ['CT', 'Connecticut'],
  ['DE', 'Delaware'],
  ['DC', 'District of Columbia'],
  ['FL', 'Florida'],
  ['GA', 'Georgia'],
  ['HI', 'Hawaii'],
  ['ID', 'Idaho'],
  ['IL', 'Illinois'],
  ['IN', 'Indiana'],
  ['IA', 'Iowa'],
  ['KS', 'Kansas'],
  ['KY', 'Kentucky'],
  ['LA', 'Louisiana'],
  ['ME', 'Maine'],
  ['MD', 'Maryland'],
  ['MA', 'Massachusetts'],
  ['MI', 'Michigan'],
  ['MN', 'Minnesota'],
  ['MS', 'Mississippi'],
  ['MO', 'Missouri'],
  ['MT', 'Montana'],
  ['NE', 'Nebraska'],
  ['NV', 'Nevada'],
  ['NH', 'New Hampshire'],
  ['NJ', 'New Jersey'],
  ['NM', 'New Mexico'],
  ['NY', 'New York'],
  ['NC', 'North Carolina'],
  ['ND', 'North Dakota'],
  ['OH', 'Ohio'],
  ['OK', 'Oklahoma'],
  ['OR', 'Oregon'],
  ['PA', 'Pennsylvania'],
  ['RI', 'Rhode Island'],
  ['SC', 'South Carolina'],
  ['SD', 'South Dakota'],
  ['TN', 'Tennessee'],
  ['TX', 'Texas'],
  ['UT', 'Utah'],
  ['VT', 'Vermont'],
  ['VA', 'Virginia'],
  ['WA', 'Washington'],
  ['WV', 'West Virginia'],
  ['WI', 'Wisconsin'],
  ['WY', 'Wyoming'],
];
export const KINDS = [
  { key: 'full_license', label: 'Full license' },
  { key: 'temporary_permit', label: 'Temporary permit' },
  { key: 'telehealth_registration', label: 'Telehealth registration' },
  { key: 'compact_privilege', label: 'Compact privilege' },
  { key: 'associate_registration', label: 'Associate registration' },
];
export const RULE_PROMPTS = [
  {
    key: 'telehealth',
    label: 'Telehealth rules',
    hint: 'Consent, platform or location rules the board sets for video sessions.',
  },
  { key: 'supervision', label: 'Supervision', hint: 'Who must supervise you here, and how often.' },
  { key: 'records', label: 'Record keeping', hint: 'How long records must be kept and any state-specific forms.' },
];
export const DISCLAIMER =
  'Nuvo keeps your own notes about each state. Rules change: check with the licensing board before you rely on them.';

export function stateName(code: string): string {
  return STATES.find(([c]) => c === code)?.[1] ?? (code || 'an unknown state');
}

interface AuthorizationRow {
  id: number;
  state: string;
  fields: string;
  rules: string;
  verified_on: string | null;
}

function listAuthorizationRows(
  db: Db,
  therapistId: number,
): (Authorization & { row: AuthorizationRow; fields: Fields })[] {
  const rows = db
    .prepare('SELECT * FROM jurisdiction_authorizations WHERE therapist_id = ? ORDER BY state, id')
    .all(therapistId) as AuthorizationRow[];
  return rows.map((r) => {
    const fields = parseFields(r.fields);
    return {
      row: r,
      fields,
      state: r.state,
      status: typeof fields.status === 'string' ? fields.status : 'active',
      expires_at: typeof fields.expires_at === 'string' ? fields.expires_at : null,
    };
  });
}

export function listAuthorizations(db: Db, therapistId: number, at: DateTime = now()): Fields[] {
  // A licence lapses at the end of its last day on the clinician's calendar, not UTC's.
  const day = clinicianToday(db, therapistId, at);
  return listAuthorizationRows(db, therapistId).map(({ row: r, fields, status, expires_at }) => {
    const expiry = expires_at ? writtenDay(expires_at) : null;
    const days = expiry ? daysBetween(day, expiry) : null;
    return {
      ...fields,
      id: r.id,
      state: r.state,
      state_name: stateName(r.state),
      status,
      kind_label: KINDS.find((k) => k.key === fields.kind)?.label ?? 'Full license',
      expired: days !== null && days < 0,
      expiring_soon: days !== null && days >= 0 && days <= 60,
      expires_in_days: days,
      days_remaining: fields.max_days ? Math.max(0, Number(fields.max_days) - Number(fields.days_used ?? 0)) : null,
      verified_on: r.verified_on,
      rules: parseFields(r.rules),
    };
  });
}

const AUTH_TEXT: Record<string, number> = { license_number: 60, source_url: 500, notes: 2000, status: 20, kind: 40 };
const AUTH_BOOL = ['ceu_telehealth_required', 'office_allowed', 'requires_clinician_presence', 'liability_covered'];
const AUTH_INT = ['renewal_ceu_hours', 'max_clients', 'max_days'];

function cleanAuthorization(body: Fields, partial: boolean): Fields {
  const clean: Fields = {};
  for (const [key, value] of Object.entries(body)) {
    if (key in AUTH_TEXT) {
      if (value !== null && typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
      if (typeof value === 'string' && value.length > (AUTH_TEXT[key] ?? 0)) throw badRequest(`"${key}" is too long.`);
      clean[key] = typeof value === 'string' ? value.trim() || null : null;
    } else if (AUTH_BOOL.includes(key)) clean[key] = value === true;
    else if (AUTH_INT.includes(key)) {
      if (value === null || value === '') clean[key] = null;
      else if (!Number.isInteger(value) || (value as number) < 0 || (value as number) > 100000)
        throw badRequest(`"${key}" must be a whole number.`);
      else clean[key] = value;
    } else if (key === 'expires_at') {
      if (value === null || value === '') clean[key] = null;
      else if (typeof value !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(value))
        throw badRequest('"expires_at" must be a date (YYYY-MM-DD).');
      else clean[key] = value;
    }
  }
  if (typeof clean.source_url === 'string' && !/^https?:\/\//i.test(clean.source_url))
    throw badRequest("The board's page must be a web address.");
  if (!partial) {
    clean.kind ??= 'full_license';
    clean.status ??= 'active';
    clean.office_allowed ??= true;
  }
  return clean;
}

export function addAuthorization(db: Db, therapistId: number, body: Fields): Fields {
  const state = typeof body.state === 'string' ? body.state.trim().toUpperCase() : '';
  if (!STATES.some(([c]) => c === state)) throw badRequest('Choose a state.');
  const fields = cleanAuthorization(body, false);
  const result = db
    .prepare('INSERT INTO jurisdiction_authorizations (therapist_id, state, fields, created_at) VALUES (?, ?, ?, ?)')
    .run(therapistId, state, JSON.stringify(fields), nowIso());
  return { id: Number(result.lastInsertRowid) };
}

function authorizationRow(db: Db, therapistId: number, id: number): AuthorizationRow {
  const found = db
    .prepare('SELECT * FROM jurisdiction_authorizations WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as AuthorizationRow | undefined;
  if (!found) throw notFound('That state is not on your list.');
  return found;
}

export function patchAuthorization(db: Db, therapistId: number, id: number, body: Fields): void {
  const current = authorizationRow(db, therapistId, id);
  const fields = { ...parseFields(current.fields), ...cleanAuthorization(body, true) };
  db.prepare('UPDATE jurisdiction_authorizations SET fields = ? WHERE id = ?').run(JSON.stringify(fields), id);
}

export function verifyAuthorization(db: Db, therapistId: number, id: number): void {
  authorizationRow(db, therapistId, id);
  db.prepare('UPDATE jurisdiction_authorizations SET verified_on = ? WHERE id = ?').run(
    clinicianToday(db, therapistId),
    id,
  );
}

export function saveAuthorizationRules(db: Db, therapistId: number, id: number, rules: unknown): void {
  authorizationRow(db, therapistId, id);
  const clean: Fields = {};
  if (rules && typeof rules === 'object' && !Array.isArray(rules)) {
    for (const prompt of RULE_PROMPTS) {
      const value = (rules as Fields)[prompt.key];
      if (typeof value === 'string' && value.trim()) clean[prompt.key] = value.trim().slice(0, 4000);
    }
  }
  db.prepare('UPDATE jurisdiction_authorizations SET rules = ? WHERE id = ?').run(JSON.stringify(clean), id);
}

export function removeAuthorization(db: Db, therapistId: number, id: number): void {
  authorizationRow(db, therapistId, id);
  db.prepare('DELETE FROM jurisdiction_authorizations WHERE id = ?').run(id);
}

// ---------------------------------------------------------------- waitlist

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
function waitlistEntryFor(db: Db, therapistId: number, value: unknown, patient: Fields | null): number | null {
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

// ---------------------------------------------------------------- calendar feed

export function feedState(
  db: Db,
  therapistId: number,
): { enabled: boolean; token: string | null; show_names: boolean } {
  const found = db.prepare('SELECT token, show_names FROM calendar_feeds WHERE therapist_id = ?').get(therapistId) as
    { token: string; show_names: number } | undefined;
  return { enabled: Boolean(found), token: found?.token ?? null, show_names: found?.show_names === 1 };
}

/** Turns the feed on, or gives it a new address (the old one stops working at once). */
export function rotateFeed(db: Db, therapistId: number, showNames: boolean | undefined): string {
  const token = randomBytes(24).toString('base64url');
  const current = feedState(db, therapistId);
  db.prepare(
    `INSERT INTO calendar_feeds (therapist_id, token, show_names, created_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (therapist_id) DO UPDATE SET token = excluded.token, show_names = excluded.show_names`,
  ).run(therapistId, token, (showNames ?? current.show_names) ? 1 : 0, nowIso());
  return token;
}

export function disableFeed(db: Db, therapistId: number): void {
  db.prepare('DELETE FROM calendar_feeds WHERE therapist_id = ?').run(therapistId);
}

export function feedOwner(db: Db, token: string): { therapistId: number; showNames: boolean } | null {
  if (!/^[\w-]{20,64}$/.test(token)) return null;
  const found = db.prepare('SELECT therapist_id, show_names FROM calendar_feeds WHERE token = ?').get(token) as
    { therapist_id: number; show_names: number } | undefined;
  return found ? { therapistId: found.therapist_id, showNames: found.show_names === 1 } : null;
}

const TYPE_LABELS: Record<string, string> = {
  individual: 'Individual',
  couple: 'Couple',
  family: 'Family',
  group: 'Group',
  phone: 'Phone',
  intake: 'Intake',
  crisis: 'Crisis',
};

/** Feed entries: open appointments from 60 days back, clients by initials unless names were chosen. */
export function feedEvents(db: Db, therapistId: number, showNames: boolean, initials: (name: string) => string) {
  const rows = db
    .prepare(
      `SELECT * FROM appointments WHERE therapist_id = ? AND status NOT IN ('cancelled', 'rescheduled') AND scheduled_start >= ?
       ORDER BY scheduled_start`,
    )
    .all(therapistId, DateTime.utc().minus({ days: 60 }).toISO()) as AppointmentRow[];
  return rows.map((r) => {
    const client = patientName(db, therapistId, r.patient_id);
    const label = TYPE_LABELS[r.appointment_type] ?? 'Session';
    const summary =
      r.patient_id === null
        ? (r.calendar_title ?? 'Calendar block')
        : `${label} · ${client ? (showNames ? client.name : initials(client.name)) : 'Client'}`;
    return {
      id: r.id,
      start: r.scheduled_start,
      durationMinutes: r.duration_minutes,
      summary,
      location: r.location,
      updatedAt: r.updated_at,
    };
  });
}

export function importEvents(
  db: Db,
  therapistId: number,
  patientId: number,
  events: { key: string; start: string; durationMinutes: number; location: string | null; notes: string | null }[],
): { imported_count: number; skipped_count: number } {
  getPatient(db, therapistId, patientId);
  let imported = 0;
  let skipped = 0;
  db.transaction(() => {
    const insert = db.prepare(
      `INSERT OR IGNORE INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, location, notes,
         import_key, created_at, updated_at) VALUES (?, ?, 'individual', ?, ?, ?, ?, ?, ?, ?)`,
    );
    for (const event of events) {
      const result = insert.run(
        therapistId,
        patientId,
        event.start,
        event.durationMinutes,
        event.location,
        event.notes,
        event.key.slice(0, 600),
        nowIso(),
        nowIso(),
      );
      if (result.changes > 0) imported += 1;
      else skipped += 1;
    }
  })();
  return { imported_count: imported, skipped_count: skipped };
}
