import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, notFound } from '../http.js';
import { parseFields } from '../patients/store.js';
import { sectionsOf } from './notes.js';
import {
  isLocked,
  LOCKED_PENDING,
  nameOf,
  nowIso,
  recordOf,
  rowOf,
  type SessionRow,
  signRow,
  STAMPS,
  toRecord,
} from './store.js';

/** Notes as queues: the unsigned backlog, bulk signing, co-signs owed and decided, supervisors. */

function preview(record: Fields): string {
  const { sections } = sectionsOf(record);
  const text = Object.values(sections)
    .filter((value): value is string => typeof value === 'string' && value.trim() !== '')
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (text.length <= 160) return text;
  const cut = text.slice(0, 160);
  return `${cut.slice(0, cut.lastIndexOf(' ') > 100 ? cut.lastIndexOf(' ') : 160)}…`;
}

interface ListedRow extends SessionRow {
  patient_fields: string;
  client_id: string;
  therapist_id: number;
}

function listed(db: Db, row: ListedRow, extra: Fields = {}): Fields {
  const record = toRecord(db, row, []);
  const patient = parseFields(row.patient_fields);
  return {
    id: row.id,
    patient_id: row.patient_id,
    display_name: typeof patient.display_name === 'string' ? patient.display_name : '',
    client_id: row.client_id,
    note_format: row.note_format,
    preview: preview(record),
    session_date: row.session_date,
    created_at: row.created_at,
    cosign_status: row.cosign_status,
    cosign_required: record.cosign_required,
    cosign_note: row.cosign_note,
    // A trainee's backlog shows how far each note is along its copy checklist.
    ...Object.fromEntries(
      ['copy_to_ehr_checklist_json', 'needs_supervision', ...STAMPS].map((key) => [key, record[key] ?? null]),
    ),
    ...extra,
  };
}

/** The documentation backlog: every unsigned note of the clinician's active charts. */
export function unsignedSessions(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT s.*, p.fields AS patient_fields, p.client_id, p.therapist_id FROM patient_sessions s
       JOIN patients p ON p.id = s.patient_id
       WHERE p.therapist_id = ? AND p.status <> 'archived' AND s.signed_at IS NULL AND s.cosign_status <> 'pending'
       ORDER BY s.session_date DESC, s.id DESC`,
    )
    .all(therapistId) as ListedRow[];
  return rows.map((row) => listed(db, row));
}

/**
 * Signs each listed note on its own: one that cannot be signed is named with its reason and
 * the others are still signed, so the backlog shows exactly what is left.
 */
export function bulkSign(db: Db, therapistId: number, ids: number[]): Fields {
  const signed: number[] = [];
  const failed: Fields[] = [];
  const at = nowIso();
  for (const id of [...new Set(ids)]) {
    const row = db
      .prepare(
        `SELECT s.* FROM patient_sessions s JOIN patients p ON p.id = s.patient_id WHERE s.id = ? AND p.therapist_id = ?`,
      )
      .get(id, therapistId) as SessionRow | undefined;
    if (!row) {
      failed.push({ id, error: 'Session not found.' });
    } else if (isLocked(row)) {
      failed.push({ id, error: row.cosign_status === 'pending' ? LOCKED_PENDING : 'This note is already signed.' });
    } else {
      try {
        db.transaction(() => signRow(db, therapistId, row, at))();
        signed.push(id);
      } catch (error) {
        if (!(error instanceof ApiError)) throw error;
        failed.push({ id, error: error.message });
      }
    }
  }
  return { signed: signed.length, session_ids: signed, failed };
}

/** The notes of supervisees waiting for this clinician's co-signature. */
export function pendingCosigns(db: Db, supervisorId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT s.*, p.fields AS patient_fields, p.client_id, p.therapist_id FROM patient_sessions s
       JOIN patients p ON p.id = s.patient_id
       WHERE s.cosigner_id = ? AND s.cosign_status = 'pending' ORDER BY s.signed_at, s.id`,
    )
    .all(supervisorId) as ListedRow[];
  return rows.map((row) =>
    listed(db, row, {
      session_id: row.id,
      signed_at: row.signed_at,
      clinician_name: nameOf(db, row.therapist_id),
    }),
  );
}

/**
 * The co-signs a practice's supervisors owe its clinicians, for an admin who oversees the queue
 * without reading notes: who, whose client and when, never the note itself.
 */
export function practiceCosigns(db: Db, memberIds: readonly number[]): Fields[] {
  if (memberIds.length === 0) return [];
  const list = memberIds.map(() => '?').join(', ');
  const rows = db
    .prepare(
      `SELECT s.id, s.patient_id, s.session_date, s.signed_at, s.cosigner_id, p.fields AS patient_fields, p.client_id,
         p.therapist_id FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
       WHERE s.cosign_status = 'pending' AND s.cosigner_id IN (${list}) AND p.therapist_id IN (${list})
       ORDER BY s.signed_at, s.id`,
    )
    .all(...memberIds, ...memberIds) as (Pick<
    ListedRow,
    'id' | 'patient_id' | 'session_date' | 'signed_at' | 'patient_fields' | 'client_id' | 'therapist_id'
  > & { cosigner_id: number })[];
  return rows.map((row) => {
    const patient = parseFields(row.patient_fields);
    return {
      id: row.id,
      session_id: row.id,
      patient_id: row.patient_id,
      display_name: typeof patient.display_name === 'string' ? patient.display_name : '',
      client_id: row.client_id,
      session_date: row.session_date,
      signed_at: row.signed_at,
      cosign_status: 'pending',
      clinician_name: nameOf(db, row.therapist_id),
      cosigner_name: nameOf(db, row.cosigner_id),
    };
  });
}

function cosignRow(db: Db, supervisorId: number, sessionId: number): SessionRow {
  const row = db
    .prepare('SELECT * FROM patient_sessions WHERE id = ? AND cosigner_id = ?')
    .get(sessionId, supervisorId) as SessionRow | undefined;
  if (!row) throw notFound('Session not found.');
  return row;
}

/** The full note for the co-signer to read before deciding. */
export function cosignSession(db: Db, supervisorId: number, sessionId: number): Fields {
  return recordOf(db, cosignRow(db, supervisorId, sessionId));
}

/** Said to the second of two decisions on one note, whichever came first. */
export const ALREADY_DECIDED = 'This note was already decided by someone else; the queue has been refreshed.';

/**
 * One decision per signature. The change is conditional on the note still waiting (and still
 * waiting on the same signature), so a co-sign and a return, or two co-signs, that arrive
 * together never both land: the first wins and the other is told so with a 409.
 */
export function decideCosign(
  db: Db,
  supervisorId: number,
  sessionId: number,
  decision: { approve: boolean; note: string },
): Fields {
  return db.transaction(() => {
    const row = cosignRow(db, supervisorId, sessionId);
    if (row.cosign_status !== 'pending') {
      throw new ApiError(409, 'This note is not waiting for your co-signature.', { code: 'not_pending' });
    }
    if (!decision.approve && !decision.note.trim()) throw badRequest('A return note is required.');
    const at = nowIso();
    const changed = decision.approve
      ? db
          .prepare(
            `UPDATE patient_sessions SET cosign_status = 'cosigned', cosigned_at = ?, cosign_note = NULL, updated_at = ?
              WHERE id = ? AND cosign_status = 'pending' AND signed_at IS ?`,
          )
          .run(at, at, row.id, row.signed_at).changes
      : // Returned for changes: the supervisee's signature is cleared so the draft can be edited.
        db
          .prepare(
            `UPDATE patient_sessions SET cosign_status = 'rejected', cosign_note = ?, signed_at = NULL, signed_by_id = NULL,
               updated_at = ? WHERE id = ? AND cosign_status = 'pending' AND signed_at IS ?`,
          )
          .run(decision.note.trim(), at, row.id, row.signed_at).changes;
    if (changed !== 1) throw new ApiError(409, ALREADY_DECIDED, { code: 'already_decided' });
    return recordOf(db, rowOf(db, row.patient_id, row.id));
  })();
}

export function setSupervisor(db: Db, superviseeId: number, supervisorId: number | null): void {
  db.prepare('DELETE FROM supervision_links WHERE supervisee_id = ?').run(superviseeId);
  if (supervisorId !== null) {
    db.prepare('INSERT INTO supervision_links (supervisee_id, supervisor_id, created_at) VALUES (?, ?, ?)').run(
      superviseeId,
      supervisorId,
      nowIso(),
    );
  }
}

/** Sessions for an export, newest first, optionally one, or those within a date range (inclusive). */
