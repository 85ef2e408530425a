import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { ageFrom } from '../patients/seed.js';
import { clinicianZone, dayOf, daysBetween } from '../shared/clinicianDay.js';
import { authorName, contentOf, now, parse } from './records.js';

// ---- safety plans -----------------------------------------------------------------------------

interface PlanRow {
  id: number;
  patient_id: number;
  language: 'en' | 'es';
  is_minor: number;
  content: string;
  created_at: string;
  created_by: number;
  updated_at: string;
  updated_by: number;
  reviewed_at: string | null;
  reviewed_by: number | null;
}

const planRecord = (db: Db, row: PlanRow): Fields => ({
  id: row.id,
  patient_id: row.patient_id,
  language: row.language,
  is_minor: row.is_minor === 1,
  content: parse(row.content, {}),
  created_at: row.created_at,
  created_by: authorName(db, row.created_by),
  updated_at: row.updated_at,
  updated_by: authorName(db, row.updated_by),
  reviewed_at: row.reviewed_at,
  reviewed_by: authorName(db, row.reviewed_by),
});

export function patientAge(db: Db, therapistId: number, patientId: number): number | null {
  const patient = getPatient(db, therapistId, patientId);
  const birth = patient.date_of_birth;
  if (typeof birth === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(birth)) return ageFrom(birth);
  const age = Number(patient.age);
  return typeof patient.age === 'number' || (typeof patient.age === 'string' && patient.age !== '')
    ? Number.isFinite(age)
      ? age
      : null
    : null;
}

export function safetyPlan(db: Db, therapistId: number, patientId: number): Fields {
  const age = patientAge(db, therapistId, patientId);
  const row = db.prepare('SELECT * FROM risk_safety_plans WHERE patient_id = ?').get(patientId) as PlanRow | undefined;
  return { plan: row ? planRecord(db, row) : null, patient_age: age };
}

function planInput(body: Fields): { language: 'en' | 'es'; isMinor: boolean; content: Fields } {
  const language = body.language ?? 'en';
  if (language !== 'en' && language !== 'es') throw badRequest('"language" must be en or es.');
  if (body.is_minor !== undefined && typeof body.is_minor !== 'boolean')
    throw badRequest('"is_minor" must be true or false.');
  return { language, isMinor: body.is_minor === true, content: contentOf(body) };
}

/** One plan per client: saving again edits it in place, and each save is kept as an event. */
export function createSafetyPlan(db: Db, therapistId: number, body: Fields, at = now()): Fields {
  const patientId = Number(body.patient_id);
  if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Choose a client.');
  getPatient(db, therapistId, patientId);
  const existing = db.prepare('SELECT id FROM risk_safety_plans WHERE patient_id = ?').get(patientId) as
    { id: number } | undefined;
  if (existing) return updateSafetyPlan(db, therapistId, existing.id, body, at);
  const { language, isMinor, content } = planInput(body);
  return db.transaction(() => {
    const result = db
      .prepare(
        `INSERT INTO risk_safety_plans (patient_id, language, is_minor, content, created_by, created_at, updated_by, updated_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(patientId, language, isMinor ? 1 : 0, JSON.stringify(content), therapistId, at, therapistId, at);
    const id = Number(result.lastInsertRowid);
    db.prepare(
      "INSERT INTO risk_safety_plan_events (plan_id, author_id, kind, content, at) VALUES (?, ?, 'saved', ?, ?)",
    ).run(id, therapistId, JSON.stringify({ language, is_minor: isMinor, content }), at);
    return planRecord(db, db.prepare('SELECT * FROM risk_safety_plans WHERE id = ?').get(id) as PlanRow);
  })();
}

function ownedPlan(db: Db, therapistId: number, planId: number): PlanRow {
  const row = db
    .prepare(
      'SELECT p.* FROM risk_safety_plans p JOIN patients c ON c.id = p.patient_id WHERE p.id = ? AND c.therapist_id = ?',
    )
    .get(planId, therapistId) as PlanRow | undefined;
  if (!row) throw notFound('Safety plan not found.');
  return row;
}

export function updateSafetyPlan(db: Db, therapistId: number, planId: number, body: Fields, at = now()): Fields {
  ownedPlan(db, therapistId, planId);
  const { language, isMinor, content } = planInput(body);
  return db.transaction(() => {
    db.prepare(
      'UPDATE risk_safety_plans SET language = ?, is_minor = ?, content = ?, updated_by = ?, updated_at = ? WHERE id = ?',
    ).run(language, isMinor ? 1 : 0, JSON.stringify(content), therapistId, at, planId);
    db.prepare(
      "INSERT INTO risk_safety_plan_events (plan_id, author_id, kind, content, at) VALUES (?, ?, 'saved', ?, ?)",
    ).run(planId, therapistId, JSON.stringify({ language, is_minor: isMinor, content }), at);
    return planRecord(db, db.prepare('SELECT * FROM risk_safety_plans WHERE id = ?').get(planId) as PlanRow);
  })();
}

export function reviewSafetyPlan(db: Db, therapistId: number, planId: number, at = now()): Fields {
  ownedPlan(db, therapistId, planId);
  return db.transaction(() => {
    db.prepare('UPDATE risk_safety_plans SET reviewed_by = ?, reviewed_at = ? WHERE id = ?').run(
      therapistId,
      at,
      planId,
    );
    db.prepare("INSERT INTO risk_safety_plan_events (plan_id, author_id, kind, at) VALUES (?, ?, 'reviewed', ?)").run(
      planId,
      therapistId,
      at,
    );
    return planRecord(db, db.prepare('SELECT * FROM risk_safety_plans WHERE id = ?').get(planId) as PlanRow);
  })();
}

// ---- emergency resources ------------------------------------------------------------------

export const RESOURCE_KEYS = [
  'crisis_line',
  'mobile_crisis_team',
  'nearest_er',
  'police_non_emergency',
  'preferred_hospital',
  'local_contact',
  'notes',
] as const;
/** Resources confirmed longer ago than this need a fresh check. */
const RECHECK_DAYS = 180;
export const NATIONAL_DEFAULT = '988';

export function emergencyResources(db: Db, therapistId: number, patientId: number, at = now()): Fields {
  getPatient(db, therapistId, patientId);
  const row = db.prepare('SELECT * FROM risk_emergency_resources WHERE patient_id = ?').get(patientId) as
    | { resources: string; residence_state: string; verified_on: string | null; updated_at: string; updated_by: number }
    | undefined;
  const verified = row?.verified_on ?? null;
  const age = verified ? daysBetween(verified, dayOf(at, clinicianZone(db, therapistId))) : Infinity;
  return {
    resources: parse(row?.resources ?? null, {}),
    residence_state: row?.residence_state ?? '',
    verified_on: verified,
    stale: age > RECHECK_DAYS,
    national_default: { value: NATIONAL_DEFAULT },
    updated_at: row?.updated_at ?? null,
    updated_by: row ? authorName(db, row.updated_by) : null,
  };
}

export function saveEmergencyResources(
  db: Db,
  therapistId: number,
  patientId: number,
  body: Fields,
  at = now(),
): Fields {
  getPatient(db, therapistId, patientId);
  const state = typeof body.residence_state === 'string' ? body.residence_state.trim().toUpperCase() : '';
  if (body.residence_state !== undefined && body.residence_state !== null && typeof body.residence_state !== 'string') {
    throw badRequest('"residence_state" must be text.');
  }
  if (state !== '' && !/^[A-Z]{2}$/.test(state)) throw badRequest('Enter the state as two letters.');
  const given = body.resources ?? {};
  if (typeof given !== 'object' || given === null || Array.isArray(given))
    throw badRequest('"resources" must be an object.');
  const resources: Record<string, string> = {};
  for (const key of RESOURCE_KEYS) {
    const value = (given as Fields)[key];
    if (value === undefined || value === null) continue;
    if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
    if (value.length > 2000) throw badRequest(`"${key}" is too long.`);
    if (value.trim()) resources[key] = value.trim();
  }
  db.prepare(
    `INSERT INTO risk_emergency_resources (patient_id, resources, residence_state, verified_on, updated_by, updated_at)
     VALUES (?, ?, ?, ?, ?, ?)
     ON CONFLICT (patient_id) DO UPDATE SET resources = excluded.resources, residence_state = excluded.residence_state,
       verified_on = excluded.verified_on, updated_by = excluded.updated_by, updated_at = excluded.updated_at`,
  ).run(patientId, JSON.stringify(resources), state, dayOf(at, clinicianZone(db, therapistId)), therapistId, at);
  return emergencyResources(db, therapistId, patientId, at);
}
