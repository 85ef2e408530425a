import { randomBytes } from 'node:crypto';
import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { getPatient } from '../patients/store.js';
import { scheduleProfile } from './store.js';

const WINDOW_HOURS = 504;
const LIMIT = 25;

interface NoShowRow {
  id: number;
  patient_id: number;
  scheduled_start: string | null;
}

/**
 * No-shows nobody has reached out to: by status or confirmed outcome, not re-engaged, started in
 * the last 21 days (a start that cannot be read still counts), newest first, at most 25.
 */
export function noShowCandidates(db: Db, therapistId: number, now = DateTime.utc()): NoShowRow[] {
  const rows = db
    .prepare(
      `SELECT id, patient_id, scheduled_start FROM appointments
       WHERE therapist_id = ? AND patient_id IS NOT NULL AND reengaged_at IS NULL
         AND (status = 'no_show' OR session_outcome = 'no_show')`,
    )
    .all(therapistId) as NoShowRow[];
  const earliest = now.minus({ hours: WINDOW_HOURS });
  const startOf = (r: NoShowRow) => {
    const start = r.scheduled_start ? DateTime.fromISO(r.scheduled_start, { zone: 'utc' }) : null;
    return start?.isValid ? start : null;
  };
  return rows
    .filter((r) => {
      const start = startOf(r);
      return !start || (start >= earliest && start <= now);
    })
    .sort((a, b) => (startOf(b)?.toMillis() ?? Infinity) - (startOf(a)?.toMillis() ?? Infinity))
    .slice(0, LIMIT);
}

/**
 * Drafts one warm message per client (their latest missed session) and keeps them for review.
 * Pressing again while the same drafts still wait returns those instead of a second copy.
 */
export function draftNoShowFollowUp(db: Db, therapistId: number, portalOrigin: string, now = DateTime.utc()): Fields {
  const candidates = noShowCandidates(db, therapistId, now);
  if (candidates.length === 0) return { message: 'No recent no-shows need re-engagement right now.' };
  const key = JSON.stringify(candidates.map((c) => c.id).sort((a, b) => a - b));
  const waiting = db
    .prepare(`SELECT id FROM noshow_followups WHERE therapist_id = ? AND status = 'pending' AND appointment_ids = ?`)
    .pluck()
    .get(therapistId, key) as string | undefined;
  if (waiting) return { proposal: followUp(db, therapistId, waiting) };

  const clinician = db.prepare('SELECT first_name FROM therapists WHERE id = ?').pluck().get(therapistId) as string;
  const zone = scheduleProfile(db, therapistId).time_zone;
  const seen = new Set<number>();
  const drafts: Fields[] = [];
  for (const c of candidates) {
    if (seen.has(c.patient_id)) continue;
    seen.add(c.patient_id);
    const patient = getPatient(db, therapistId, c.patient_id);
    const first = (typeof patient.first_name === 'string' && patient.first_name.trim()) || 'there';
    const start = c.scheduled_start ? DateTime.fromISO(c.scheduled_start, { zone: 'utc' }).setZone(zone) : null;
    const when = start?.isValid ? ` on ${start.toFormat('EEEE, LLLL d')}` : '';
    drafts.push({
      appointment_id: c.id,
      patient_id: c.patient_id,
      message:
        `Hi ${first}, we missed you at your session${when}. I hope everything is okay. ` +
        `Whenever you're ready, you can pick a new time here: ${portalOrigin}/client/appointments. ` +
        `Take care, ${clinician}`,
    });
  }
  const id = `nsf_${randomBytes(12).toString('base64url')}`;
  db.prepare(
    'INSERT INTO noshow_followups (id, therapist_id, appointment_ids, drafts, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(id, therapistId, key, JSON.stringify(drafts), now.toISO());
  return { proposal: followUp(db, therapistId, id) };
}

function followUp(db: Db, therapistId: number, id: string): Fields {
  const found = db
    .prepare('SELECT id, drafts, status, created_at FROM noshow_followups WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as { id: string; drafts: string; status: string; created_at: string };
  return {
    id: found.id,
    kind: 'no_show_followup',
    status: found.status,
    drafts: JSON.parse(found.drafts) as Fields[],
    created_at: found.created_at,
  };
}
