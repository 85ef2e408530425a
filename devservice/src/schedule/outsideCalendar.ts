import { DateTime } from 'luxon';
import { randomToken, sha256 } from '../auth/passwords.js';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { scheduleProfile } from './settings.js';
import { parseInstant, toInstant } from './time.js';

/**
 * A stand-in for the clinician's outside calendar provider: a consent step bound to a one-time
 * state, a connection per clinician, and the provider's side of their calendars, which the
 * schedule reads back as busy, read-only events. No provider secret exists here, so none can leak.
 */

export const CONSENT_TTL_MS = 10 * 60 * 1000;
/** The schedule asks for 360 days; a little more is allowed, a year-long scan is not. */
export const MAX_WINDOW_DAYS = 400;

/** Result words the schedule page turns into a sentence. */
export type ConnectResult = 'connected' | 'denied' | 'badstate' | 'nocode' | 'error';

export function startConsent(db: Db, therapistId: number, now = Date.now()): string {
  const state = randomToken();
  db.prepare('DELETE FROM outside_calendar_consents WHERE expires_at <= ? OR used_at IS NOT NULL').run(now);
  db.prepare('INSERT INTO outside_calendar_consents (state_hash, therapist_id, expires_at) VALUES (?, ?, ?)').run(
    sha256(state),
    therapistId,
    now + CONSENT_TTL_MS,
  );
  return state;
}

interface ConsentRow {
  therapist_id: number;
  code_hash: string | null;
  expires_at: number;
  used_at: number | null;
}

function liveConsent(db: Db, state: string, now: number): ConsentRow | null {
  if (!state) return null;
  const row = db
    .prepare('SELECT therapist_id, code_hash, expires_at, used_at FROM outside_calendar_consents WHERE state_hash = ?')
    .get(sha256(state)) as ConsentRow | undefined;
  return row && row.used_at === null && row.expires_at > now ? row : null;
}

/** What the consent page shows for a live state, with the code its Allow button carries. */
export function consentRequest(db: Db, state: string, now = Date.now()): { email: string; code: string } | null {
  const row = liveConsent(db, state, now);
  if (!row) return null;
  const code = randomToken();
  db.prepare('UPDATE outside_calendar_consents SET code_hash = ? WHERE state_hash = ?').run(
    sha256(code),
    sha256(state),
  );
  const email = db.prepare('SELECT email FROM therapists WHERE id = ?').pluck().get(row.therapist_id) as string;
  return { email, code };
}

/**
 * The provider's answer coming back. The state is spent whatever the outcome, and a state begun
 * by one clinician cannot connect the calendar of another who happens to be signed in here.
 */
export function finishConsent(
  db: Db,
  answer: { state?: string; code?: string; error?: string },
  signedIn: number | null,
  now = Date.now(),
): ConnectResult {
  const row = liveConsent(db, answer.state ?? '', now);
  if (!row || (signedIn !== null && signedIn !== row.therapist_id)) return 'badstate';
  db.prepare('UPDATE outside_calendar_consents SET used_at = ? WHERE state_hash = ?').run(now, sha256(answer.state!));
  if (answer.error) return answer.error === 'access_denied' ? 'denied' : 'error';
  if (!answer.code) return 'nocode';
  if (!row.code_hash || sha256(answer.code) !== row.code_hash) return 'error';
  const email = db.prepare('SELECT email FROM therapists WHERE id = ?').pluck().get(row.therapist_id) as string;
  db.prepare(
    `INSERT INTO outside_calendar_connections (therapist_id, email, connected_at) VALUES (?, ?, ?)
     ON CONFLICT (therapist_id) DO UPDATE SET email = excluded.email, connected_at = excluded.connected_at`,
  ).run(row.therapist_id, email, new Date(now).toISOString());
  fillProviderCalendar(db, row.therapist_id, DateTime.fromMillis(now, { zone: 'utc' }));
  return 'connected';
}

export function disconnect(db: Db, therapistId: number): void {
  db.prepare('DELETE FROM outside_calendar_connections WHERE therapist_id = ?').run(therapistId);
}

export function connectionOf(db: Db, therapistId: number): { email: string; connected_at: string } | null {
  return (
    (db
      .prepare('SELECT email, connected_at FROM outside_calendar_connections WHERE therapist_id = ?')
      .get(therapistId) as { email: string; connected_at: string } | undefined) ?? null
  );
}

export class WindowError extends Error {}

/** The window of an events call, as stored instants; throws WindowError with a sentence. */
export function eventsWindow(query: Record<string, string>): { start: string; end: string } {
  const start = parseInstant(query.start);
  const end = parseInstant(query.end);
  if (!start || !end) throw new WindowError('Give "start" and "end" as ISO instants.');
  if (end <= start) throw new WindowError('The end must come after the start.');
  if (end.diff(start, 'days').days > MAX_WINDOW_DAYS) {
    throw new WindowError(`Ask for at most ${MAX_WINDOW_DAYS} days of events at a time.`);
  }
  return { start: toInstant(start), end: toInstant(end) };
}

interface EventRow {
  google_event_id: string;
  calendar_id: string;
  calendar_name: string;
  title: string | null;
  scheduled_start: string;
  duration_minutes: number;
  location: string | null;
  notes: string | null;
}

/** Events of a connected clinician that overlap the window; none while not connected. */
export function eventsBetween(
  db: Db,
  therapistId: number,
  window: { start: string; end: string },
  linkBase: string,
): Fields[] {
  if (!connectionOf(db, therapistId)) return [];
  // Nothing the provider holds runs past a day, so a day's margin finds every event that overlaps.
  const from = toInstant(DateTime.fromISO(window.start, { zone: 'utc' }).minus({ days: 1 }));
  const rows = db
    .prepare(
      `SELECT google_event_id, calendar_id, calendar_name, title, scheduled_start, duration_minutes, location, notes
       FROM outside_calendar_events WHERE therapist_id = ? AND scheduled_start >= ? AND scheduled_start < ?
       ORDER BY scheduled_start, id`,
    )
    .all(therapistId, from, window.end) as EventRow[];
  const windowStart = DateTime.fromISO(window.start, { zone: 'utc' });
  return rows
    .filter(
      (row) =>
        DateTime.fromISO(row.scheduled_start, { zone: 'utc' }).plus({ minutes: row.duration_minutes }) > windowStart,
    )
    .map((row) => ({
      external: true,
      google_event_id: row.google_event_id,
      display_name: row.title,
      scheduled_start: row.scheduled_start,
      duration_minutes: row.duration_minutes,
      source_label: row.calendar_name,
      calendar_id: row.calendar_id,
      location: row.location,
      notes: row.notes,
      html_link: `${linkBase}/api/google/calendar/event/${encodeURIComponent(row.google_event_id)}`,
    }));
}

export function providerEvent(db: Db, therapistId: number, eventId: string): EventRow | null {
  return (
    (db
      .prepare(
        `SELECT google_event_id, calendar_id, calendar_name, title, scheduled_start, duration_minutes, location, notes
         FROM outside_calendar_events WHERE therapist_id = ? AND google_event_id = ?`,
      )
      .get(therapistId, eventId) as EventRow | undefined) ?? null
  );
}

type Calendar = 'work' | 'personal' | 'family';
const CALENDARS: Record<Calendar, { id: string; name: string }> = {
  work: { id: 'primary', name: 'Work' },
  personal: { id: 'personal', name: 'Personal' },
  family: { id: 'family', name: 'Family' },
};

/** [days from today, hour, minute, minutes, title (null: untitled), calendar, location, notes] */
const BUSY: [number, number, number, number, string | null, Calendar, string | null, string | null][] = [
  [0, 12, 15, 30, 'Lunch with Priya', 'personal', 'Blue Door Café', null],
  [1, 7, 30, 45, 'School drop-off', 'family', null, null],
  [2, 8, 0, 60, 'Eye exam', 'personal', 'Harbor Optometry, 2nd floor', 'Bring the new vision insurance card.'],
  [3, 17, 30, 90, 'CE webinar: trauma-informed care', 'work', 'Online', '1.5 CE hours; certificate by email.'],
  [4, 18, 0, 60, null, 'personal', null, null],
  [6, 10, 0, 120, "Maya's soccer tournament", 'family', 'Riverside Fields', null],
  [9, 6, 40, 185, 'Flight to Denver', 'personal', 'SFO Terminal 2', 'Confirmation on the airline app.'],
  [11, 13, 0, 60, 'Practice owners meetup', 'work', 'Library community room', null],
  [16, 16, 0, 30, 'Car service', 'personal', 'Main St Auto', null],
  [23, 12, 0, 60, 'Board licence renewal webinar', 'work', 'Online', null],
  [45, 9, 0, 60, 'Annual physical', 'personal', 'Valley Medical Group', null],
  [-3, 15, 0, 45, 'Parent-teacher conference', 'family', 'Lincoln Elementary', null],
  [-12, 11, 30, 60, 'Lunch with Dr. Alvarez', 'work', null, 'Referral pathways for adolescent clients.'],
  [-60, 9, 0, 480, 'Mandated reporter training', 'work', 'County office', null],
  [150, 8, 0, 60, 'Conference planning call', 'work', 'Online', null],
  // Outside the window the schedule asks for: the window must leave these out.
  [-150, 10, 0, 60, 'Old retreat planning', 'work', null, null],
  [260, 10, 0, 60, 'Next year conference', 'work', null, null],
];

/** Weekly case consultation, Thursdays at noon, from six weeks back to ten ahead. */
const CONSULT_WEEKS = { from: -6, to: 10 };

/**
 * The provider's side of a clinician's calendars, made once on first connection: busy events of
 * work, personal and family calendars, and mirrors of upcoming appointments the service has pushed
 * there (each appointment records the event that mirrors it), so the schedule must show those once.
 */
export function fillProviderCalendar(db: Db, therapistId: number, now: DateTime): void {
  const already = db.prepare('SELECT 1 FROM outside_calendar_events WHERE therapist_id = ? LIMIT 1').get(therapistId);
  if (already) return;
  const zone = scheduleProfile(db, therapistId).time_zone;
  const today = now.setZone(zone).startOf('day');
  const insert = db.prepare(
    `INSERT OR IGNORE INTO outside_calendar_events (therapist_id, google_event_id, calendar_id, calendar_name, title,
       scheduled_start, duration_minutes, location, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const eventId = (index: number) => `nv${therapistId.toString(32)}e${index.toString(32).padStart(3, '0')}`;
  let index = 0;
  const add = (
    start: DateTime,
    minutes: number,
    title: string | null,
    calendar: Calendar,
    location: string | null,
    notes: string | null,
    id = eventId(index++),
  ) =>
    insert.run(
      therapistId,
      id,
      CALENDARS[calendar].id,
      CALENDARS[calendar].name,
      title,
      toInstant(start),
      minutes,
      location,
      notes,
    );

  db.transaction(() => {
    for (const [days, hour, minute, minutes, title, calendar, location, notes] of BUSY) {
      add(today.plus({ days }).set({ hour, minute }), minutes, title, calendar, location, notes);
    }
    const thursday = today.plus({ days: (4 - (today.weekday % 7) + 7) % 7 });
    for (let week = CONSULT_WEEKS.from; week <= CONSULT_WEEKS.to; week += 1) {
      add(thursday.plus({ weeks: week }).set({ hour: 12 }), 60, 'Case consultation group', 'work', 'Online', null);
    }
    const upcoming = db
      .prepare(
        `SELECT id, scheduled_start, duration_minutes, google_event_id FROM appointments
         WHERE therapist_id = ? AND status = 'scheduled' AND scheduled_start >= ? ORDER BY scheduled_start LIMIT 4`,
      )
      .all(therapistId, toInstant(now)) as {
      id: number;
      scheduled_start: string;
      duration_minutes: number;
      google_event_id: string | null;
    }[];
    const link = db.prepare('UPDATE appointments SET google_event_id = ? WHERE id = ?');
    for (const appointment of upcoming) {
      const id = appointment.google_event_id ?? `nv${therapistId.toString(32)}a${appointment.id.toString(32)}`;
      if (!appointment.google_event_id) link.run(id, appointment.id);
      // Mirrors carry no client name: the provider is outside the record.
      add(
        DateTime.fromISO(appointment.scheduled_start, { zone: 'utc' }),
        appointment.duration_minutes,
        'Nuvo session',
        'work',
        null,
        null,
        id,
      );
    }
  })();
}
