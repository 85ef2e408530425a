import type { Db } from '../db.js';
import { addYears, clinicianZone, dayOf } from '../shared/clinicianDay.js';
import { ApiError, badRequest, type Fields, integerField, isCalendarDate, notFound } from '../http.js';

export type { Fields };

/**
 * Fields a clinician may write, with the longest text each takes. Everything else on a record
 * (status, sample mark, legal hold, counts) is the service's to set.
 */
const TEXT_FIELDS: Record<string, number> = {
  first_name: 100,
  last_name: 100,
  display_name: 200,
  client_type: 20,
  case_type: 20,
  members: 4000,
  age_range: 20,
  gender: 60,
  date_of_birth: 10,
  phone: 40,
  email: 254,
  preferred_contact_method: 10,
  address: 500,
  insurance_payer_name: 200,
  insurance_payer_id: 60,
  insurance_member_id: 60,
  insurance_group_number: 60,
  icd10_codes: 500,
  diagnoses: 4000,
  presenting_concerns: 8000,
  notes: 8000,
  session_modality: 20,
  referral_source: 500,
  living_situation: 2000,
  mental_health_history: 8000,
  medical_history: 8000,
  medications: 4000,
  substance_use: 4000,
  risk_screening: 4000,
  family_social_history: 8000,
  trauma_history: 8000,
  mental_status_observations: 8000,
  strengths_protective_factors: 4000,
  functional_impairments: 4000,
  treatment_goals: 8000,
  client_overview: 20000,
  client_overview_signature: 200000,
  record_mode: 40,
};
const INTEGER_FIELDS: Record<string, [number, number]> = {
  age: [0, 120],
  session_duration: [5, 600],
  sms_consent: [0, 1],
};
const UNIT_KINDS = ['individual', 'couple', 'family', 'group'];
const CODE_PREFIX: Record<string, string> = { individual: 'CLT', couple: 'CPL', family: 'FAM', group: 'GRP' };

interface PatientRow {
  id: number;
  therapist_id: number;
  client_id: string;
  status: string;
  is_sample: number;
  legal_hold: number;
  fields: string;
  created_at: string;
  updated_at: string;
}

export interface PatientRecord extends Fields {
  id: number;
  client_id: string;
}

/** The free-form part of a stored row; a damaged value reads as empty rather than failing. */
export function parseFields(text: string): Fields {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : {};
  } catch {
    return {};
  }
}

function toRecord(row: PatientRow): PatientRecord {
  return {
    ...parseFields(row.fields),
    id: row.id,
    client_id: row.client_id,
    status: row.status,
    is_sample: row.is_sample === 1,
    legal_hold: row.legal_hold === 1,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

/** The writable fields of a body; a wrong type or an out-of-range number is refused by name. */
export function cleanFields(body: Fields): Fields {
  const clean: Fields = {};
  for (const [key, value] of Object.entries(body)) {
    if (key in TEXT_FIELDS) {
      if (value === null || value === undefined) clean[key] = null;
      else if (typeof value === 'string') {
        // One spelling per text ("Zoë" typed composed or decomposed), so search and comparisons
        // see the same letters. The overview's signature is the client's, compared as sent.
        const stored = key === 'client_overview_signature' ? value : value.normalize('NFC');
        if (stored.length > (TEXT_FIELDS[key] ?? 0)) throw badRequest(`"${key}" is too long.`);
        clean[key] = stored;
      } else if (key === 'members' && Array.isArray(value)) {
        clean[key] = JSON.stringify(value.filter((name) => typeof name === 'string'));
      } else throw badRequest(`"${key}" must be text.`);
    } else if (key in INTEGER_FIELDS) {
      const [min, max] = INTEGER_FIELDS[key] ?? [0, 0];
      clean[key] = integerField(body, key, min, max);
    }
  }
  if (
    clean.client_type !== undefined &&
    clean.client_type !== null &&
    !UNIT_KINDS.includes(String(clean.client_type))
  ) {
    throw badRequest('"client_type" must be individual, couple, family or group.');
  }
  if (clean.date_of_birth && !isCalendarDate(String(clean.date_of_birth))) {
    throw badRequest('"date_of_birth" must be a date (YYYY-MM-DD).');
  }
  return clean;
}

const now = () => new Date().toISOString();

export function nextClientCode(db: Db, therapistId: number, kind: string): string {
  const prefix = CODE_PREFIX[kind] ?? 'CLT';
  const taken = new Set(
    db
      .prepare('SELECT client_id FROM patients WHERE therapist_id = ? AND client_id LIKE ?')
      .pluck()
      .all(therapistId, `${prefix}-%`),
  );
  for (let n = taken.size + 1; ; n += 1) {
    const code = `${prefix}-${String(n).padStart(3, '0')}`;
    if (!taken.has(code)) return code;
  }
}

export interface CreateOptions {
  clientId?: string;
  isSample?: boolean;
  status?: string;
  legalHold?: boolean;
  /** Service-owned extras (seeded measures and form counts). */
  extras?: Fields;
  createdAt?: string;
}

function clinicianDuration(db: Db, therapistId: number): number {
  const minutes = db.prepare('SELECT default_session_duration FROM therapists WHERE id = ?').pluck().get(therapistId);
  return typeof minutes === 'number' && minutes > 0 ? minutes : 50;
}

export function createPatient(db: Db, therapistId: number, fields: Fields, options: CreateOptions = {}): PatientRecord {
  const kind = typeof fields.client_type === 'string' && fields.client_type ? fields.client_type : 'individual';
  const provided = typeof fields.client_id === 'string' ? fields.client_id.trim().slice(0, 40) : '';
  const clientId = options.clientId ?? (provided || nextClientCode(db, therapistId, kind));
  const stamp = options.createdAt ?? now();
  const stored: Fields = {
    client_type: kind,
    preferred_contact_method: 'ask',
    session_modality: 'in-person',
    // A new client's usual length starts from the clinician's own default.
    session_duration: clinicianDuration(db, therapistId),
    ...fields,
    ...options.extras,
  };
  delete stored.client_id;
  const result = db
    .prepare(
      `INSERT INTO patients (therapist_id, client_id, status, is_sample, legal_hold, fields, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      clientId,
      options.status ?? 'active',
      options.isSample ? 1 : 0,
      options.legalHold ? 1 : 0,
      JSON.stringify(stored),
      stamp,
      stamp,
    );
  return getPatient(db, therapistId, Number(result.lastInsertRowid));
}

/** The clinician's own record; another clinician's record answers exactly like a missing one. */
export function getPatient(db: Db, therapistId: number, id: number): PatientRecord {
  const row = db.prepare('SELECT * FROM patients WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    PatientRow | undefined;
  if (!row) throw notFound('Client not found.');
  return toRecord(row);
}

export function updatePatient(db: Db, therapistId: number, id: number, fields: Fields): PatientRecord {
  const current = db.prepare('SELECT * FROM patients WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    PatientRow | undefined;
  if (!current) throw notFound('Client not found.');
  const merged = { ...parseFields(current.fields), ...fields };
  delete merged.client_id;
  const code =
    typeof fields.client_id === 'string' && fields.client_id.trim()
      ? fields.client_id.trim().slice(0, 40)
      : current.client_id;
  db.prepare('UPDATE patients SET client_id = ?, fields = ?, updated_at = ? WHERE id = ?').run(
    code,
    JSON.stringify(merged),
    now(),
    id,
  );
  return getPatient(db, therapistId, id);
}

/**
 * The same on both sides of a search: one composed form (older rows may hold decomposed text),
 * then case folded through upper case so that "ß" meets "SS" and "ς" meets "Σ".
 */
export function searchFold(text: string): string {
  return text.normalize('NFC').toUpperCase().toLowerCase().normalize('NFC');
}

export interface ListQuery {
  search: string;
  status: 'active' | 'archived' | 'all';
}

const SEARCHED = ['display_name', 'first_name', 'last_name', 'presenting_concerns', 'diagnoses', 'icd10_codes'];

export function listPatients(db: Db, therapistId: number, query: ListQuery): Fields[] {
  const rows = db
    .prepare(
      `SELECT p.*, COUNT(s.id) AS session_count, MAX(s.session_date) AS last_session_date
       FROM patients p LEFT JOIN patient_sessions s ON s.patient_id = p.id
       WHERE p.therapist_id = ?
         AND (? = 'all' OR (? = 'archived' AND p.status = 'archived') OR (? = 'active' AND p.status <> 'archived'))
       GROUP BY p.id ORDER BY p.id`,
    )
    .all(therapistId, query.status, query.status, query.status) as (PatientRow & {
    session_count: number;
    last_session_date: string | null;
  })[];
  const needle = searchFold(query.search.trim());
  const result: Fields[] = [];
  for (const row of rows) {
    const record = toRecord(row);
    if (needle) {
      const haystack = [record.client_id, ...SEARCHED.map((key) => record[key])]
        .filter((value): value is string => typeof value === 'string')
        .join('\n');
      if (!searchFold(haystack).includes(needle)) continue;
    }
    result.push({
      ...record,
      session_count: row.session_count,
      last_session_date: row.last_session_date,
      open_forms_count: typeof record.open_forms_count === 'number' ? record.open_forms_count : 0,
      // Filled from the measure history by the caller; a value kept in the record is not the truth.
      latest_measure: null,
    });
  }
  return result;
}

export function archivePatients(db: Db, therapistId: number, ids: number[]): number {
  const archive = db.prepare(
    `UPDATE patients SET status = 'archived', updated_at = ? WHERE id = ? AND therapist_id = ?`,
  );
  let changed = 0;
  db.transaction(() => {
    for (const id of ids) changed += archive.run(now(), id, therapistId).changes;
  })();
  return changed;
}

export function restorePatient(db: Db, therapistId: number, id: number): PatientRecord {
  getPatient(db, therapistId, id);
  db.prepare(`UPDATE patients SET status = 'active', updated_at = ? WHERE id = ?`).run(now(), id);
  return getPatient(db, therapistId, id);
}

/** Makes a sample chart a real case, with a client code of its own. */
export function promoteSample(db: Db, therapistId: number, id: number): PatientRecord {
  const record = getPatient(db, therapistId, id);
  if (!record.is_sample) throw badRequest('This chart is already a real case.');
  db.prepare(`UPDATE patients SET is_sample = 0, client_id = ? WHERE id = ?`).run(
    record.client_id.replace(/^demo-/i, 'CLT-'),
    id,
  );
  return getPatient(db, therapistId, id);
}

/** Clinical records are kept this long after the last signed note. */
export const RETENTION_YEARS = 7;

export interface RetentionState {
  signedNotes: number;
  retentionUntil: string | null;
}

/** Reads the sessions area's table: signed notes are what keeps a chart. */
export function retentionOf(db: Db, id: number): RetentionState {
  const row = db
    .prepare(
      `SELECT COUNT(*) AS n, MAX(s.signed_at) AS last, MAX(p.therapist_id) AS therapist_id
         FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
        WHERE s.patient_id = ? AND s.signed_at IS NOT NULL`,
    )
    .get(id) as { n: number; last: string | null; therapist_id: number | null };
  let retentionUntil: string | null = null;
  if (row.last && row.therapist_id !== null) {
    // Counted from the day the clinician signed it, on their calendar.
    const signed = dayOf(row.last, clinicianZone(db, row.therapist_id));
    retentionUntil = signed ? addYears(signed, RETENTION_YEARS) : null;
  }
  return { signedNotes: row.n, retentionUntil };
}

/**
 * Erases a chart when retention allows: archived and sample charts without signed notes, or any
 * chart without signed notes that the clinician marks as created in error. Everything else is
 * refused with 423 and the facts the client needs to explain why.
 */
export function deletePermanently(
  db: Db,
  therapistId: number,
  id: number,
  createdInError: boolean,
  reason: string,
): void {
  const record = getPatient(db, therapistId, id);
  const { signedNotes, retentionUntil } = retentionOf(db, id);
  const legalHold = record.legal_hold === true;
  const releasable = record.status === 'archived' || record.is_sample === true;
  if (signedNotes > 0 || legalHold) {
    throw new ApiError(423, 'This record is under retention.', {
      can_delete_created_in_error: false,
      retention_until: retentionUntil,
      legal_hold: legalHold,
      signed_notes: signedNotes,
    });
  }
  if (!releasable && !createdInError) {
    throw new ApiError(423, 'This record is under retention.', {
      can_delete_created_in_error: true,
      signed_notes: 0,
      legal_hold: false,
    });
  }
  if (createdInError && !reason) throw badRequest('Give the reason this chart was created in error.');
  db.prepare('DELETE FROM patients WHERE id = ? AND therapist_id = ?').run(id, therapistId);
}

/** The linked charts of a unit's members, in the order they were added. */
export function unitMembers(db: Db, therapistId: number, unitId: number): Fields[] {
  getPatient(db, therapistId, unitId);
  const rows = db
    .prepare(
      `SELECT * FROM patients WHERE therapist_id = ? AND json_extract(fields, '$.linked_unit_id') = ? ORDER BY id`,
    )
    .all(therapistId, unitId) as PatientRow[];
  return rows.map(toRecord).map((m) => ({
    id: m.id,
    client_id: m.client_id,
    display_name: m.display_name ?? null,
    relationship_type: m.relationship_type ?? null,
    date_of_birth: m.date_of_birth ?? null,
    status: m.status,
  }));
}
