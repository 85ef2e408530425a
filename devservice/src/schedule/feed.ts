import { createHash, randomBytes } from 'node:crypto';
import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { getPatient } from '../patients/store.js';
import { type AppointmentRow, nowIso, patientName } from './rows.js';

/** The private calendar feed and events brought in from an outside calendar file. */

/**
 * The feed's address is its credential, so only its digest is kept (the `token` column holds
 * it): a copy of the database opens nobody's calendar. The address is shown once, when made.
 */
export const feedDigest = (token: string) => createHash('sha256').update(token).digest('hex');

export function feedState(db: Db, therapistId: number): { enabled: boolean; show_names: boolean } {
  const found = db.prepare('SELECT show_names FROM calendar_feeds WHERE therapist_id = ?').get(therapistId) as
    { show_names: number } | undefined;
  return { enabled: Boolean(found), show_names: found?.show_names === 1 };
}

/** Turns the feed on, or gives it a new address (the old one stops working at once). */
export function rotateFeed(db: Db, therapistId: number, showNames: boolean | undefined): string {
  const token = randomBytes(24).toString('base64url');
  const current = feedState(db, therapistId);
  db.prepare(
    `INSERT INTO calendar_feeds (therapist_id, token, show_names, created_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (therapist_id) DO UPDATE SET token = excluded.token, show_names = excluded.show_names`,
  ).run(therapistId, feedDigest(token), (showNames ?? current.show_names) ? 1 : 0, nowIso());
  return token;
}

/** Names or initials in the feed; the address stays, so subscribed calendars keep updating. */
export function setFeedNames(db: Db, therapistId: number, showNames: boolean): boolean {
  return (
    db.prepare('UPDATE calendar_feeds SET show_names = ? WHERE therapist_id = ?').run(showNames ? 1 : 0, therapistId)
      .changes > 0
  );
}

export function disableFeed(db: Db, therapistId: number): void {
  db.prepare('DELETE FROM calendar_feeds WHERE therapist_id = ?').run(therapistId);
}

export function feedOwner(db: Db, token: string): { therapistId: number; showNames: boolean } | null {
  if (!/^[\w-]{20,64}$/.test(token)) return null;
  const found = db
    .prepare('SELECT therapist_id, show_names FROM calendar_feeds WHERE token = ?')
    .get(feedDigest(token)) as { therapist_id: number; show_names: number } | undefined;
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
