import { sha256 } from '../auth/passwords.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, notFound } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import { newToken } from './links.js';
import { now } from './rows.js';

/** Mood check-ins sent to a client and answered without signing in. */

export const DEFAULT_CHECKIN_MESSAGE = 'How are you feeling today? A quick check-in from your clinician.';

interface CheckinRow {
  id: number;
  token_digest: string;
  patient_id: number;
  message: string;
  expires_at: string;
  completed_at: string | null;
  mood_score: number | null;
  mood_notes: string | null;
  dismissed_at: string | null;
  created_at: string;
}

export function createCheckin(db: Db, therapistId: number, body: Fields): { token: string; patient: PatientRecord } {
  const patientId = Number(body.patient_id);
  if (!Number.isInteger(patientId)) throw badRequest('Choose a client.');
  const patient = getPatient(db, therapistId, patientId);
  const message =
    typeof body.message === 'string' && body.message.trim() ? body.message.trim() : DEFAULT_CHECKIN_MESSAGE;
  if (message.length > 300) throw badRequest('The message can be at most 300 characters.');
  const token = newToken();
  db.prepare(
    'INSERT INTO assessment_checkins (token_digest, patient_id, message, expires_at, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(sha256(token), patient.id, message, new Date(Date.now() + 7 * 86_400_000).toISOString(), now());
  return { token, patient };
}

export function listCheckins(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  const rows = db
    .prepare('SELECT * FROM assessment_checkins WHERE patient_id = ? ORDER BY created_at DESC, id DESC')
    .all(patientId) as CheckinRow[];
  return rows.map(({ token_digest: _digest, ...row }) => row);
}

export function dismissCheckin(db: Db, therapistId: number, id: number, dismissed: boolean): Fields {
  const row = db
    .prepare(
      'SELECT c.* FROM assessment_checkins c JOIN patients p ON p.id = c.patient_id WHERE c.id = ? AND p.therapist_id = ?',
    )
    .get(id, therapistId) as CheckinRow | undefined;
  if (!row) throw notFound('Check-in not found.');
  db.prepare('UPDATE assessment_checkins SET dismissed_at = ? WHERE id = ?').run(dismissed ? now() : null, id);
  return { id, dismissed };
}

function findCheckin(db: Db, token: string): CheckinRow {
  const row = db.prepare('SELECT * FROM assessment_checkins WHERE token_digest = ?').get(sha256(token)) as
    CheckinRow | undefined;
  if (!row) throw new ApiError(404, 'This link is no longer valid. Ask your clinician for a new one.');
  return row;
}

function refuseExpired(row: CheckinRow): void {
  if (row.expires_at < now()) throw new ApiError(410, 'This link has expired. Ask your clinician for a new one.');
}

/** An answered check-in is not an error to the person who answered it: the page thanks them again. */
export function publicCheckinView(db: Db, token: string): Fields {
  const row = findCheckin(db, token);
  if (row.completed_at) return { already_completed: true };
  refuseExpired(row);
  return { message: row.message, expires_at: row.expires_at };
}

export function submitCheckin(db: Db, token: string, body: Fields): Fields {
  const score = body.mood_score;
  if (typeof score !== 'number' || !Number.isInteger(score) || score < 1 || score > 10) {
    throw badRequest('Choose a number from 1 to 10.');
  }
  const notes = typeof body.mood_notes === 'string' ? body.mood_notes.trim() : '';
  if (notes.length > 500) throw badRequest('The note can be at most 500 characters.');
  return db.transaction(() => {
    const row = findCheckin(db, token);
    if (row.completed_at) throw new ApiError(410, 'This check-in has already been answered.');
    refuseExpired(row);
    db.prepare('UPDATE assessment_checkins SET completed_at = ?, mood_score = ?, mood_notes = ? WHERE id = ?').run(
      now(),
      score,
      notes || null,
      row.id,
    );
    return { saved: true };
  })();
}
