import type { Db } from '../db.js';
import { badRequest, type Fields, idField, notFound, text } from '../http.js';
import { getPatient } from '../patients/store.js';

export const NOTE_TYPES = ['observation', 'recommendation', 'concern'] as const;
export const MAX_NOTE_LENGTH = 4000;

export interface SupervisionNote {
  id: number;
  patient_id: number;
  note_type: string;
  note_text: string;
  author_name: string;
  created_at: string;
}

const COLUMNS = 'id, patient_id, note_type, note_text, author_name, created_at';

/** A client's supervision notes, newest first; only the client's own clinician reads them. */
export function listSupervisionNotes(db: Db, therapistId: number, patientId: number): SupervisionNote[] {
  getPatient(db, therapistId, patientId);
  return db
    .prepare(`SELECT ${COLUMNS} FROM outcome_supervision_notes WHERE patient_id = ? ORDER BY created_at DESC, id DESC`)
    .all(patientId) as SupervisionNote[];
}

function authorName(db: Db, therapistId: number): string {
  const row = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(therapistId) as
    { first_name: string; last_name: string } | undefined;
  const name = row ? `${row.first_name} ${row.last_name}`.trim() : '';
  return name || 'Clinician';
}

export function addSupervisionNote(
  db: Db,
  therapistId: number,
  body: Fields,
  createdAt = new Date().toISOString(),
): SupervisionNote {
  const patientId = idField(body, 'patient_id');
  getPatient(db, therapistId, patientId);
  const noteText = text(body, 'note_text', { max: MAX_NOTE_LENGTH });
  if (!noteText) throw badRequest('Write the note first.');
  const noteType = body.note_type === undefined || body.note_type === null ? 'observation' : body.note_type;
  if (typeof noteType !== 'string' || !(NOTE_TYPES as readonly string[]).includes(noteType)) {
    throw badRequest('Choose observation, recommendation or concern.');
  }
  const { lastInsertRowid } = db
    .prepare(
      `INSERT INTO outcome_supervision_notes (patient_id, author_id, author_name, note_type, note_text, created_at)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(patientId, therapistId, authorName(db, therapistId), noteType, noteText, createdAt);
  return db
    .prepare(`SELECT ${COLUMNS} FROM outcome_supervision_notes WHERE id = ?`)
    .get(lastInsertRowid) as SupervisionNote;
}

/** Deletes a note on one of the clinician's own clients; any other id is not found, so ids reveal nothing. */
export function deleteSupervisionNote(db: Db, therapistId: number, noteId: number): void {
  const { changes } = db
    .prepare(
      `DELETE FROM outcome_supervision_notes WHERE id = ?
         AND patient_id IN (SELECT id FROM patients WHERE therapist_id = ?)`,
    )
    .run(noteId, therapistId);
  if (changes === 0) throw notFound('Supervision note not found.');
}
