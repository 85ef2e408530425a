import type { Db } from '../db.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { ApiError, badRequest, dateField, type Fields, integerField, notFound } from '../http.js';
import { getPatient, parseFields } from '../patients/store.js';
import { checkNotesJson, hasContent, MAX_SECTION, RECORD_FORMATS } from './notes.js';

/**
 * A chart's sessions and their notes (table patient_sessions, created with the caseload by
 * migration 10; signing and co-signing columns from migration 30). Every call checks the chart
 * belongs to the clinician first. A signed note never changes again: later words go into
 * amendments, each with its author and time.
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
  cosign_status: string;
  cosign_note: string | null;
  cosigner_id: number | null;
  cosigned_at: string | null;
  signed_by_id: number | null;
}

export const LOCKED_SIGNED = 'This note is signed and locked. Add an amendment instead.';
export const LOCKED_PENDING = 'This note is locked while it awaits co-signature.';
export const NO_CONTENT = 'Only notes with content can be signed here.';

export const nowIso = () => new Date().toISOString();

export function nameOf(db: Db, therapistId: number | null): string | null {
  if (therapistId === null) return null;
  const row = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(therapistId) as
    { first_name: string; last_name: string } | undefined;
  return row ? `${row.first_name} ${row.last_name}`.trim() : null;
}

/** The credentials a signature carries: the licence or registration on file, else the role. */
export function credentialsOf(db: Db, therapistId: number | null): string | null {
  if (therapistId === null) return null;
  const row = db.prepare('SELECT credential_type, credential_number FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string | null; credential_number: string | null } | undefined;
  if (!row) return null;
  const number = (row.credential_number ?? '').trim();
  if (number) return number;
  const role: Record<string, string> = { licensed: 'Licensed clinician', associate: 'Associate', trainee: 'Trainee' };
  return role[row.credential_type ?? ''] ?? null;
}

export function isLocked(row: Pick<SessionRow, 'signed_at' | 'cosign_status'>): boolean {
  return row.signed_at !== null || row.cosign_status === 'pending' || row.cosign_status === 'cosigned';
}

function amendmentsOf(db: Db, sessionIds: number[]): Map<number, Fields[]> {
  const map = new Map<number, Fields[]>();
  if (!sessionIds.length) return map;
  const rows = db
    .prepare(
      `SELECT id, session_id, author_name, created_at, reason, amendment_text FROM session_amendments
       WHERE session_id IN (SELECT value FROM json_each(?)) ORDER BY id`,
    )
    .all(JSON.stringify(sessionIds)) as (Fields & { session_id: number })[];
  for (const { session_id, ...amendment } of rows) map.set(session_id, [...(map.get(session_id) ?? []), amendment]);
  return map;
}

export function toRecord(db: Db, row: SessionRow, amendments: Fields[]): Fields {
  const fields = parseFields(row.fields);
  return {
    duration_minutes: 50,
    cpt_code: '',
    icd10_codes: '',
    client_visible: false,
    ...fields,
    id: row.id,
    patient_id: row.patient_id,
    session_date: row.session_date,
    note_format: row.note_format,
    signed_at: row.signed_at,
    is_signed: row.signed_at !== null,
    cosign_status: row.cosign_status,
    cosign_note: row.cosign_note,
    cosign_required: row.cosigner_id !== null || row.cosign_status !== 'none',
    pending_cosigner_name: row.cosign_status === 'pending' ? (nameOf(db, row.cosigner_id) ?? null) : null,
    cosigned_by_name: row.cosign_status === 'cosigned' ? nameOf(db, row.cosigner_id) : null,
    cosigned_by_credentials: row.cosign_status === 'cosigned' ? credentialsOf(db, row.cosigner_id) : null,
    signed_by_name: row.signed_at !== null ? nameOf(db, row.signed_by_id) : null,
    signed_by_credentials: row.signed_at !== null ? credentialsOf(db, row.signed_by_id) : null,
    cosigned_at: row.cosigned_at,
    amendments,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

export function rowOf(db: Db, patientId: number, sessionId: number): SessionRow {
  const row = db.prepare('SELECT * FROM patient_sessions WHERE id = ? AND patient_id = ?').get(sessionId, patientId) as
    SessionRow | undefined;
  if (!row) throw notFound('Session not found.');
  return row;
}

export function recordOf(db: Db, row: SessionRow): Fields {
  return toRecord(db, row, amendmentsOf(db, [row.id]).get(row.id) ?? []);
}

export function listSessions(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  const rows = db
    .prepare('SELECT * FROM patient_sessions WHERE patient_id = ? ORDER BY session_date DESC, id DESC')
    .all(patientId) as SessionRow[];
  const amendments = amendmentsOf(
    db,
    rows.map((row) => row.id),
  );
  return rows.map((row) => toRecord(db, row, amendments.get(row.id) ?? []));
}

export function getSession(db: Db, therapistId: number, patientId: number, sessionId: number): Fields {
  getPatient(db, therapistId, patientId);
  return recordOf(db, rowOf(db, patientId, sessionId));
}

const TEXTS: Record<string, number> = {
  subjective: MAX_SECTION,
  objective: MAX_SECTION,
  assessment: MAX_SECTION,
  plan: MAX_SECTION,
  full_note: MAX_SECTION * 6,
  ai_feedback: 100_000,
  treatment_plan: 100_000,
  icd10_codes: 500,
  copied_to_ehr_name: 120,
  supervision_question: 20_000,
  copy_to_ehr_checklist_json: 2_000,
};
export const STAMPS = [
  'draft_completed_at',
  'reviewed_by_trainee_at',
  'risk_safety_checked_at',
  'copied_to_ehr_at',
  'discussed_in_supervision_at',
  'follow_up_completed_at',
];
const TRAINEE_STATUSES = ['Draft', 'Ready for Review', 'Discuss in Supervision', 'Copied to Agency EHR'];
const MODALITIES = ['eft_couples', 'family_systems', ''];
/** Fields that are not the note itself: AI side panels may still be written on a locked note. */
const SIDE_PANELS = new Set(['ai_feedback', 'treatment_plan']);

interface Payload {
  fields: Fields;
  date: string | null;
  format: string | null;
  sign: boolean;
}

/** The writable part of a save payload; anything of the wrong shape is refused by name. */
export function readPayload(body: Fields): Payload {
  const fields: Fields = {};
  for (const [key, max] of Object.entries(TEXTS)) {
    const value = body[key];
    if (value === undefined) continue;
    if (value !== null && typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
    if (typeof value === 'string' && value.length > max) throw badRequest(`"${key}" is too long.`);
    fields[key] = value === null ? null : value.normalize('NFC');
  }
  if (body.cpt_code !== undefined) {
    const cpt = typeof body.cpt_code === 'string' ? body.cpt_code.trim() : null;
    if (cpt === null || !/^[0-9A-Z]{0,5}$/.test(cpt)) throw badRequest('"cpt_code" must be a five-character code.');
    fields.cpt_code = cpt;
  }
  if (body.duration_minutes !== undefined)
    fields.duration_minutes = integerField(body, 'duration_minutes', 1, 600) ?? 50;
  if (body.notes_json !== undefined) fields.notes_json = checkNotesJson(body.notes_json);
  if (body.client_visible !== undefined) fields.client_visible = body.client_visible === true;
  if (body.needs_supervision !== undefined) fields.needs_supervision = body.needs_supervision ? 1 : 0;
  if (body.relational_modality !== undefined) {
    const modality = body.relational_modality ?? '';
    if (typeof modality !== 'string' || !MODALITIES.includes(modality)) {
      throw badRequest('"relational_modality" must be eft_couples, family_systems or empty.');
    }
    fields.relational_modality = modality;
  }
  if (body.trainee_note_status !== undefined && body.trainee_note_status !== null) {
    if (typeof body.trainee_note_status !== 'string' || !TRAINEE_STATUSES.includes(body.trainee_note_status)) {
      throw badRequest('"trainee_note_status" is not a known status.');
    }
    fields.trainee_note_status = body.trainee_note_status;
  }
  for (const key of STAMPS) {
    const value = body[key];
    if (value === undefined) continue;
    if (value !== null && (typeof value !== 'string' || Number.isNaN(Date.parse(value)))) {
      throw badRequest(`"${key}" must be a time.`);
    }
    fields[key] = value;
  }
  if (body.present_member_ids !== undefined) {
    const ids = body.present_member_ids ?? [];
    if (!Array.isArray(ids) || !ids.every((id) => Number.isSafeInteger(id) && (id as number) > 0) || ids.length > 20) {
      throw badRequest('"present_member_ids" must be a list of record ids.');
    }
    fields.present_member_ids_json = JSON.stringify(ids);
  }
  if (body.speaker_map !== undefined) {
    const map = body.speaker_map ?? {};
    if (typeof map !== 'object' || Array.isArray(map) || JSON.stringify(map).length > 4000) {
      throw badRequest('"speaker_map" must be an object.');
    }
    fields.speaker_map_json = JSON.stringify(map);
  }
  let format: string | null = null;
  if (body.note_format !== undefined && body.note_format !== null) {
    format = typeof body.note_format === 'string' ? body.note_format.toUpperCase() : '';
    if (!RECORD_FORMATS.includes(format))
      throw badRequest('"note_format" must be SOAP, BIRP, DAP, GIRP, DMH_SIR or INTAKE.');
  }
  return { fields, date: dateField(body, 'session_date'), format, sign: Boolean(body.signed_at) };
}

function supervisorOf(db: Db, therapistId: number): number | null {
  const row = db.prepare('SELECT supervisor_id FROM supervision_links WHERE supervisee_id = ?').get(therapistId) as
    { supervisor_id: number } | undefined;
  return row?.supervisor_id ?? null;
}

export function signRow(db: Db, therapistId: number, row: SessionRow, at: string): void {
  if (!hasContent(recordOf(db, row))) throw new ApiError(422, NO_CONTENT);
  const supervisor = supervisorOf(db, therapistId);
  db.prepare(
    `UPDATE patient_sessions SET signed_at = ?, signed_by_id = ?, cosign_status = ?, cosigner_id = ?, cosign_note = NULL,
       cosigned_at = NULL, updated_at = ? WHERE id = ?`,
  ).run(at, therapistId, supervisor === null ? 'none' : 'pending', supervisor, at, row.id);
}

export function createSession(db: Db, therapistId: number, patientId: number, body: Fields): Fields {
  getPatient(db, therapistId, patientId);
  const payload = readPayload(body);
  return db.transaction(() => {
    const at = nowIso();
    const result = db
      .prepare(
        `INSERT INTO patient_sessions (patient_id, session_date, note_format, fields, signed_at, created_at, updated_at)
         VALUES (?, ?, ?, ?, NULL, ?, ?)`,
      )
      .run(
        patientId,
        payload.date ?? clinicianToday(db, therapistId),
        payload.format ?? 'SOAP',
        JSON.stringify(payload.fields),
        at,
        at,
      );
    const row = rowOf(db, patientId, Number(result.lastInsertRowid));
    if (payload.sign) signRow(db, therapistId, row, at);
    return recordOf(db, rowOf(db, patientId, row.id));
  })();
}

export function updateSession(db: Db, therapistId: number, patientId: number, sessionId: number, body: Fields): Fields {
  getPatient(db, therapistId, patientId);
  const payload = readPayload(body);
  return db.transaction(() => {
    const row = rowOf(db, patientId, sessionId);
    const sidePanelsOnly =
      !payload.sign &&
      payload.date === null &&
      payload.format === null &&
      Object.keys(payload.fields).every((key) => SIDE_PANELS.has(key));
    if (isLocked(row) && !sidePanelsOnly) {
      throw new ApiError(423, row.cosign_status === 'pending' ? LOCKED_PENDING : LOCKED_SIGNED);
    }
    const at = nowIso();
    const fields = { ...parseFields(row.fields), ...payload.fields };
    db.prepare(
      'UPDATE patient_sessions SET session_date = ?, note_format = ?, fields = ?, updated_at = ? WHERE id = ?',
    ).run(payload.date ?? row.session_date, payload.format ?? row.note_format, JSON.stringify(fields), at, row.id);
    if (payload.sign) signRow(db, therapistId, rowOf(db, patientId, row.id), at);
    return recordOf(db, rowOf(db, patientId, row.id));
  })();
}

export function addAmendment(
  db: Db,
  therapistId: number,
  patientId: number,
  sessionId: number,
  input: { text: string; reason: string },
): Fields {
  getPatient(db, therapistId, patientId);
  const row = rowOf(db, patientId, sessionId);
  if (row.cosign_status === 'pending') throw new ApiError(423, LOCKED_PENDING);
  if (row.signed_at === null)
    throw new ApiError(409, 'Only a signed note takes amendments; edit the draft instead.', { code: 'not_signed' });
  if (!input.text.trim()) throw badRequest('Amendment text is required.');
  const at = nowIso();
  const result = db
    .prepare(
      'INSERT INTO session_amendments (session_id, author_id, author_name, reason, amendment_text, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(row.id, therapistId, nameOf(db, therapistId) ?? 'Clinician', input.reason.trim(), input.text.trim(), at);
  return db
    .prepare('SELECT id, author_name, created_at, reason, amendment_text FROM session_amendments WHERE id = ?')
    .get(result.lastInsertRowid) as Fields;
}

export function setShared(db: Db, therapistId: number, patientId: number, sessionId: number, visible: boolean): Fields {
  getPatient(db, therapistId, patientId);
  const row = rowOf(db, patientId, sessionId);
  const fields = { ...parseFields(row.fields), client_visible: visible };
  db.prepare('UPDATE patient_sessions SET fields = ?, updated_at = ? WHERE id = ?').run(
    JSON.stringify(fields),
    nowIso(),
    row.id,
  );
  return { client_visible: visible };
}

export function sessionsForExport(
  db: Db,
  therapistId: number,
  patientId: number,
  filter: { sessionId?: number; from?: string | null; to?: string | null },
): Fields[] {
  return listSessions(db, therapistId, patientId).filter((record) => {
    if (filter.sessionId !== undefined) return record.id === filter.sessionId;
    const date = String(record.session_date);
    return (!filter.from || date >= filter.from) && (!filter.to || date <= filter.to);
  });
}

/** Kept for the demo caseload and test factories: a stored note, signed or not. */
export function addSession(
  db: Db,
  patientId: number,
  session: { date: string; format: string; fields: Fields; signed?: boolean },
): number {
  const stamp = `${session.date}T18:00:00.000Z`;
  const result = db
    .prepare(
      `INSERT INTO patient_sessions (patient_id, session_date, note_format, fields, signed_at, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      session.date,
      session.format,
      JSON.stringify(session.fields),
      session.signed ? stamp : null,
      stamp,
      stamp,
    );
  return Number(result.lastInsertRowid);
}

export function deleteSession(db: Db, therapistId: number, patientId: number, sessionId: number): void {
  getPatient(db, therapistId, patientId);
  const row = rowOf(db, patientId, sessionId);
  if (isLocked(row)) throw new ApiError(423, 'A signed note is part of the clinical record and cannot be deleted.');
  db.prepare('DELETE FROM patient_sessions WHERE id = ?').run(sessionId);
}
