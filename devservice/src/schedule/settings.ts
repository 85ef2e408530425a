import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';
import { isHourMinute, validZone, type WorkingHours } from './time.js';
import { APPOINTMENT_TYPES } from './rows.js';

/** The clinician's schedule settings: working hours, video link, defaults, zone, reminders. */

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

export function minutesField(value: unknown, fallback: number): number {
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
