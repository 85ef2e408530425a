import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';
import { getPatient } from '../patients/store.js';
import { clinicianZone, dayOf, readableDay } from '../shared/clinicianDay.js';
import { intensityTotal, isLevel, type Level, nssiSeverity, safeTLevel, suicidalFunction } from './rules.js';
import { recordLevel } from './levels.js';
import { allNewestFirst, authorName, contentOf, noteOf, now, parse } from './records.js';

// ---- SAFE-T and self-injury ----------------------------------------------------------------

interface SafeTRow {
  id: number;
  content: string;
  risk_level: Level | null;
  intensity_total: number;
  clinical_note: string;
  administered_at: string;
  author_id: number;
}

const safeTRecord = (db: Db, row: SafeTRow): Fields => ({
  id: row.id,
  content: parse(row.content, {}),
  risk_level: row.risk_level,
  intensity_total: row.intensity_total,
  clinical_note: row.clinical_note,
  administered_at: row.administered_at,
  administered_by: authorName(db, row.author_id),
});

export function safeTHistory(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const history = allNewestFirst<SafeTRow>(db, 'risk_safe_t', patientId).map((row) => safeTRecord(db, row));
  return { latest: history[0] ?? null, history };
}

/**
 * Saves a SAFE-T. The saved level is the clinician's choice, else the one the answers compute;
 * when there is one it is also recorded as the client's risk level, in the same transaction.
 */
export function saveSafeT(db: Db, therapistId: number, body: Fields, at = now()): Fields {
  const patientId = Number(body.patient_id);
  if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Choose a client.');
  getPatient(db, therapistId, patientId);
  const content = contentOf(body);
  if (
    body.risk_level !== undefined &&
    body.risk_level !== null &&
    body.risk_level !== '' &&
    !isLevel(body.risk_level)
  ) {
    throw badRequest('Choose a risk level: high, moderate or low.');
  }
  const level = isLevel(body.risk_level) ? body.risk_level : safeTLevel(content);
  const note = noteOf(body);
  return db.transaction(() => {
    const result = db
      .prepare(
        'INSERT INTO risk_safe_t (patient_id, author_id, content, risk_level, intensity_total, clinical_note, administered_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
      )
      .run(patientId, therapistId, JSON.stringify(content), level, intensityTotal(content), note, at);
    const record = safeTRecord(
      db,
      db.prepare('SELECT * FROM risk_safe_t WHERE id = ?').get(result.lastInsertRowid) as SafeTRow,
    );
    if (!level) return record;
    const recorded = recordLevel(
      db,
      therapistId,
      patientId,
      // The day the clinician lived it, as they read it: a late-evening SAFE-T belongs to that evening.
      { level, rationale: `Recorded from SAFE-T (${readableDay(dayOf(at, clinicianZone(db, therapistId)))}).` },
      at,
    );
    return { ...record, risk_level: { level: recorded.level } };
  })();
}

interface NssiRow {
  id: number;
  content: string;
  severity: Level | null;
  forms_count: number;
  last_occurrence: string | null;
  suicidal_function: number;
  clinical_note: string;
  administered_at: string;
  author_id: number;
}

const nssiRecord = (db: Db, row: NssiRow): Fields => ({
  id: row.id,
  content: parse(row.content, {}),
  severity: row.severity,
  forms_count: row.forms_count,
  last_occurrence: row.last_occurrence,
  suicidal_function: row.suicidal_function === 1,
  clinical_note: row.clinical_note,
  administered_at: row.administered_at,
  administered_by: authorName(db, row.author_id),
});

export function nssiHistory(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const history = allNewestFirst<NssiRow>(db, 'risk_nssi', patientId).map((row) => nssiRecord(db, row));
  return { latest: history[0] ?? null, history };
}

export function saveNssi(db: Db, therapistId: number, body: Fields, at = now()): Fields {
  const patientId = Number(body.patient_id);
  if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Choose a client.');
  getPatient(db, therapistId, patientId);
  const content = contentOf(body);
  const { severity, formsCount } = nssiSeverity(content);
  const last = typeof content.last_time === 'string' ? content.last_time : null;
  const result = db
    .prepare(
      `INSERT INTO risk_nssi (patient_id, author_id, content, severity, forms_count, last_occurrence, suicidal_function, clinical_note, administered_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      therapistId,
      JSON.stringify(content),
      severity,
      formsCount,
      last,
      suicidalFunction(content) ? 1 : 0,
      noteOf(body),
      at,
    );
  return nssiRecord(db, db.prepare('SELECT * FROM risk_nssi WHERE id = ?').get(result.lastInsertRowid) as NssiRow);
}
