import type { Db } from '../db.js';
import { ApiError, type Fields, notFound } from '../http.js';
import { getPatient, parseFields } from '../patients/store.js';

/**
 * A chart's sessions and their notes (table patient_sessions, created with the caseload by
 * migration 10). Every call checks the chart belongs to the clinician first.
 */
export interface SessionRow {
  id: number;
  patient_id: number;
  session_date: string;
  note_format: string;
  fields: string;
  signed_at: string | null;
  created_at: string;
  updated_at: string;
}

export function listSessions(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  const rows = db
    .prepare('SELECT * FROM patient_sessions WHERE patient_id = ? ORDER BY session_date DESC, id DESC')
    .all(patientId) as SessionRow[];
  return rows.map((row) => ({
    ...parseFields(row.fields),
    id: row.id,
    patient_id: row.patient_id,
    session_date: row.session_date,
    note_format: row.note_format,
    signed_at: row.signed_at,
    is_signed: row.signed_at !== null,
    created_at: row.created_at,
    updated_at: row.updated_at,
  }));
}

export function addSession(
  db: Db,
  patientId: number,
  session: { date: string; format: string; fields: Fields; signed?: boolean },
): void {
  const stamp = `${session.date}T18:00:00.000Z`;
  db.prepare(
    `INSERT INTO patient_sessions (patient_id, session_date, note_format, fields, signed_at, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    patientId,
    session.date,
    session.format,
    JSON.stringify(session.fields),
    session.signed ? stamp : null,
    stamp,
    stamp,
  );
}

export function deleteSession(db: Db, therapistId: number, patientId: number, sessionId: number): void {
  getPatient(db, therapistId, patientId);
  const row = db
    .prepare('SELECT signed_at FROM patient_sessions WHERE id = ? AND patient_id = ?')
    .get(sessionId, patientId) as { signed_at: string | null } | undefined;
  if (!row) throw notFound('Session not found.');
  if (row.signed_at) throw new ApiError(423, 'A signed note is part of the clinical record and cannot be deleted.');
  db.prepare('DELETE FROM patient_sessions WHERE id = ?').run(sessionId);
}
