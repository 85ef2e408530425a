import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, notFound } from '../http.js';
import { answersFromResponses, instrumentById } from '../assessments/scoring.js';
import { getPatient } from '../patients/store.js';
import { ageFrom } from '../patients/seed.js';
import {
  intensityTotal,
  isLevel,
  LEVEL_RANK,
  type Level,
  nssiSeverity,
  safeTLevel,
  suggestedLevel,
  suicidalFunction,
} from './rules.js';

const now = () => new Date().toISOString();

function parse<T>(text: string | null, fallback: T): T {
  if (!text) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/**
 * A form's answers as stored: plain values only, bounded, so a record is data and never grows
 * without limit. Text is kept as typed; nothing reads it as markup.
 */
export function cleanContent(value: unknown, depth = 0): unknown {
  if (value === null || typeof value === 'boolean') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') {
    if (value.length > 5000) throw badRequest('An answer is too long (5000 characters at most).');
    return value;
  }
  if (depth >= 3) throw badRequest('The form is nested too deeply.');
  if (Array.isArray(value)) {
    if (value.length > 100) throw badRequest('The form has too many entries.');
    return value.map((item) => cleanContent(item, depth + 1));
  }
  if (typeof value === 'object') {
    const entries = Object.entries(value as Fields);
    if (entries.length > 100) throw badRequest('The form has too many entries.');
    return Object.fromEntries(
      entries
        .filter(([key]) => key.length <= 64 && /^[a-z0-9_]+$/i.test(key))
        .map(([key, item]) => [key, cleanContent(item, depth + 1)]),
    );
  }
  return null;
}

function contentOf(body: Fields): Fields {
  const value = body.content;
  if (value === undefined || value === null) return {};
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest('"content" must be an object.');
  return cleanContent(value) as Fields;
}

function noteOf(body: Fields, key = 'clinical_note'): string {
  const value = body[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  if (value.length > 10000) throw badRequest(`"${key}" is too long.`);
  return value.trim();
}

function authorName(db: Db, id: number | null): string | null {
  if (id === null) return null;
  const row = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(id) as
    { first_name: string; last_name: string } | undefined;
  return row ? `${row.first_name} ${row.last_name}`.trim() : null;
}

export function isPreLicensed(db: Db, therapistId: number): boolean {
  const row = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string } | undefined;
  return row?.credential_type !== 'licensed';
}

// ---- records kept per client, newest first ------------------------------------------------------

/** The dated, append-only record kinds, each with the moment it was made. */
const RECORDED_AT = { risk_levels: 'set_at', risk_safe_t: 'administered_at', risk_nssi: 'administered_at' } as const;
type RecordTable = keyof typeof RECORDED_AT;

/** Newest first; records made in the same moment keep the order they were entered in. */
function newestSql(table: RecordTable, columns: string): string {
  return `SELECT ${columns} FROM ${table} WHERE patient_id = ? ORDER BY ${RECORDED_AT[table]} DESC, id DESC`;
}

function allNewestFirst<Row>(db: Db, table: RecordTable, patientId: number): Row[] {
  return db.prepare(newestSql(table, '*')).all(patientId) as Row[];
}

function newestOf<Row>(db: Db, table: RecordTable, patientId: number, columns = '*'): Row | undefined {
  return db.prepare(`${newestSql(table, columns)} LIMIT 1`).get(patientId) as Row | undefined;
}

// ---- risk levels ----------------------------------------------------------------------------

interface LevelRow {
  id: number;
  level: Level;
  rationale: string;
  set_at: string;
  source_assessment_id: number | null;
  author_id: number;
}

const levelRecord = (db: Db, row: LevelRow): Fields => ({
  id: row.id,
  level: row.level,
  rationale: row.rationale,
  set_at: row.set_at,
  source_assessment_id: row.source_assessment_id,
  set_by: authorName(db, row.author_id),
});

/** The newest C-SSRS or ASQ of the client, as a suggested level; null without one. */
export function riskSuggestion(db: Db, patientId: number): Fields | null {
  const row = db
    .prepare(
      `SELECT id, template_type, responses, severity_level, administered_at FROM assessments
       WHERE patient_id = ? AND template_type IN ('cssrs', 'asq') ORDER BY administered_at DESC, id DESC LIMIT 1`,
    )
    .get(patientId) as
    | {
        id: number;
        template_type: 'cssrs' | 'asq';
        responses: string;
        severity_level: string | null;
        administered_at: string;
      }
    | undefined;
  if (!row) return null;
  const instrument = instrumentById(row.template_type);
  if (!instrument) return null;
  // Administrations store their answers in item order; older rows may hold the response objects.
  const stored = parse<unknown[]>(row.responses, []);
  const answers = stored.every((value) => value === null || typeof value === 'number')
    ? instrument.questions.map((_question, index) => (stored[index] as number | null | undefined) ?? null)
    : answersFromResponses(instrument, stored);
  const level = suggestedLevel(row.template_type, answers);
  if (!level) return null;
  return {
    level,
    source_type: row.template_type,
    source_assessment_id: row.id,
    administered_at: row.administered_at,
    severity_level: row.severity_level,
  };
}

export function riskLevels(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const history = allNewestFirst<LevelRow>(db, 'risk_levels', patientId).map((row) => levelRecord(db, row));
  return { current: history[0] ?? null, history, suggestion: riskSuggestion(db, patientId) };
}

export function currentLevel(db: Db, patientId: number): Level | null {
  return newestOf<{ level: Level }>(db, 'risk_levels', patientId, 'level')?.level ?? null;
}

export function recordLevel(
  db: Db,
  therapistId: number,
  patientId: number,
  input: { level: unknown; rationale?: unknown; sourceAssessmentId?: unknown },
  at = now(),
): Fields {
  getPatient(db, therapistId, patientId);
  if (!isLevel(input.level)) throw badRequest('Choose a risk level: high, moderate or low.');
  const rationale = noteOf({ rationale: input.rationale }, 'rationale');
  let source: number | null = null;
  if (input.sourceAssessmentId !== undefined && input.sourceAssessmentId !== null && input.sourceAssessmentId !== '') {
    source = Number(input.sourceAssessmentId);
    const owned = Number.isSafeInteger(source)
      ? db.prepare('SELECT 1 FROM assessments WHERE id = ? AND patient_id = ?').get(source, patientId)
      : undefined;
    if (!owned) throw badRequest('That assessment is not in this chart.');
  }
  const result = db
    .prepare(
      'INSERT INTO risk_levels (patient_id, author_id, level, rationale, source_assessment_id, set_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(patientId, therapistId, input.level, rationale, source, at);
  const row = db.prepare('SELECT * FROM risk_levels WHERE id = ?').get(result.lastInsertRowid) as LevelRow;
  return levelRecord(db, row);
}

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
      { level, rationale: `Recorded from SAFE-T (${at.slice(0, 10)}).` },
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

const todayDate = (at: string) => at.slice(0, 10);

export function emergencyResources(db: Db, therapistId: number, patientId: number, at = now()): Fields {
  getPatient(db, therapistId, patientId);
  const row = db.prepare('SELECT * FROM risk_emergency_resources WHERE patient_id = ?').get(patientId) as
    | { resources: string; residence_state: string; verified_on: string | null; updated_at: string; updated_by: number }
    | undefined;
  const verified = row?.verified_on ?? null;
  const age = verified
    ? (Date.parse(`${todayDate(at)}T00:00:00Z`) - Date.parse(`${verified}T00:00:00Z`)) / 86_400_000
    : Infinity;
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
  ).run(patientId, JSON.stringify(resources), state, todayDate(at), therapistId, at);
  return emergencyResources(db, therapistId, patientId, at);
}

// ---- crisis workflow -------------------------------------------------------------------------

export type Stage = 'screen' | 'severity' | 'safety_plan' | 'supervisor_review' | 'follow_up';

export function stagesFor(preLicensed: boolean): Stage[] {
  return preLicensed
    ? ['screen', 'severity', 'safety_plan', 'supervisor_review', 'follow_up']
    : ['screen', 'severity', 'safety_plan', 'follow_up'];
}

const NEXT_ACTION: Record<Stage, { label: string; instruction: string }> = {
  screen: {
    label: 'Screen',
    instruction: 'Complete a SAFE-T with the full C-SSRS to document ideation, behaviour and risk factors.',
  },
  severity: {
    label: 'Risk level',
    instruction: 'Confirm the risk level from the SAFE-T, or override it with your rationale.',
  },
  safety_plan: { label: 'Safety plan', instruction: 'Build or update the safety plan together with the client.' },
  supervisor_review: {
    label: 'Supervisor',
    instruction: 'Review this crisis with your supervisor and record their sign-off before closing it.',
  },
  follow_up: { label: 'Follow-up', instruction: 'Schedule a follow-up contact, then resolve the workflow.' },
};

interface WorkflowRow {
  id: number;
  patient_id: number;
  status: 'open' | 'resolved';
  stage: Stage;
  trigger_source: string;
  created_at: string;
  resolved_at: string | null;
  supervisor_reviewed_at: string | null;
  supervisor_reviewed_by: string | null;
  follow_up_task_id: number | null;
  author_id: number;
}

const workflowRecord = (db: Db, row: WorkflowRow): Fields => ({
  id: row.id,
  patient_id: row.patient_id,
  status: row.status,
  stage: row.stage,
  created_at: row.created_at,
  created_by: authorName(db, row.author_id),
  resolved_at: row.resolved_at,
  trigger_source: row.trigger_source,
  supervisor_reviewed_at: row.supervisor_reviewed_at,
  supervisor_reviewed_by: row.supervisor_reviewed_by,
  follow_up_task_id: row.follow_up_task_id,
});

function answer(db: Db, therapistId: number, row: WorkflowRow | undefined): Fields {
  const preLicensed = isPreLicensed(db, therapistId);
  return {
    workflow: row ? workflowRecord(db, row) : null,
    context: {
      is_pre_licensed: preLicensed,
      stages: stagesFor(preLicensed),
      next_action: row && row.status === 'open' ? NEXT_ACTION[row.stage] : null,
    },
  };
}

/** The open workflow, else the last resolved one (its date is shown). */
export function workflowOf(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const row = db
    .prepare(
      "SELECT * FROM risk_workflows WHERE patient_id = ? ORDER BY status = 'open' DESC, created_at DESC, id DESC LIMIT 1",
    )
    .get(patientId) as WorkflowRow | undefined;
  return answer(db, therapistId, row);
}

function event(
  db: Db,
  workflowId: number,
  therapistId: number,
  kind: string,
  stage: Stage,
  detail: string | null,
  at: string,
) {
  db.prepare(
    'INSERT INTO risk_workflow_events (workflow_id, author_id, kind, stage, detail, at) VALUES (?, ?, ?, ?, ?, ?)',
  ).run(workflowId, therapistId, kind, stage, detail, at);
}

/** Starting twice answers the workflow already open rather than a second one. */
export function startWorkflow(db: Db, therapistId: number, body: Fields, at = now()): Fields {
  const patientId = Number(body.patient_id);
  if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Choose a client.');
  getPatient(db, therapistId, patientId);
  const source =
    typeof body.trigger_source === 'string' && /^[a-z_]{1,40}$/.test(body.trigger_source)
      ? body.trigger_source
      : 'manual';
  const open = db.prepare("SELECT * FROM risk_workflows WHERE patient_id = ? AND status = 'open'").get(patientId) as
    WorkflowRow | undefined;
  if (open) return answer(db, therapistId, open);
  const id = db.transaction(() => {
    const result = db
      .prepare(
        "INSERT INTO risk_workflows (patient_id, author_id, status, stage, trigger_source, created_at) VALUES (?, ?, 'open', 'screen', ?, ?)",
      )
      .run(patientId, therapistId, source, at);
    const created = Number(result.lastInsertRowid);
    event(db, created, therapistId, 'started', 'screen', source, at);
    return created;
  })();
  return answer(db, therapistId, db.prepare('SELECT * FROM risk_workflows WHERE id = ?').get(id) as WorkflowRow);
}

function ownedWorkflow(db: Db, therapistId: number, workflowId: number): WorkflowRow {
  const row = db
    .prepare(
      'SELECT w.* FROM risk_workflows w JOIN patients c ON c.id = w.patient_id WHERE w.id = ? AND c.therapist_id = ?',
    )
    .get(workflowId, therapistId) as WorkflowRow | undefined;
  if (!row) throw notFound('Crisis workflow not found.');
  if (row.status !== 'open') throw conflict('workflow_resolved', 'This crisis workflow is already resolved.');
  return row;
}

function followUpDate(at: string): string {
  return new Date(Date.parse(at) + 2 * 86_400_000).toISOString().slice(0, 10);
}

/**
 * Moves a workflow one stage on, records the supervisor's sign-off, or creates the follow-up
 * task. Stages go forward one at a time: a pre-licensed clinician cannot pass the supervisor.
 */
export function advanceWorkflow(db: Db, therapistId: number, workflowId: number, body: Fields, at = now()): Fields {
  const row = ownedWorkflow(db, therapistId, workflowId);
  const stages = stagesFor(isPreLicensed(db, therapistId));
  return db.transaction(() => {
    if (body.create_follow_up === true) {
      if (row.follow_up_task_id === null) {
        const task = db
          .prepare(
            'INSERT INTO risk_follow_up_tasks (patient_id, author_id, title, due_on, created_at) VALUES (?, ?, ?, ?, ?)',
          )
          .run(row.patient_id, therapistId, 'Crisis follow-up contact', followUpDate(at), at);
        db.prepare('UPDATE risk_workflows SET follow_up_task_id = ? WHERE id = ?').run(
          Number(task.lastInsertRowid),
          workflowId,
        );
        event(db, workflowId, therapistId, 'follow_up_created', row.stage, null, at);
      }
      return answer(
        db,
        therapistId,
        db.prepare('SELECT * FROM risk_workflows WHERE id = ?').get(workflowId) as WorkflowRow,
      );
    }
    const target = body.stage;
    if (typeof target !== 'string' || !stages.includes(target as Stage))
      throw badRequest('That is not a stage of this workflow.');
    const from = stages.indexOf(row.stage);
    const to = stages.indexOf(target as Stage);
    if (to !== from + 1) throw badRequest('Stages move forward one at a time.');
    if (row.stage === 'supervisor_review') {
      const reviewer = typeof body.reviewer === 'string' ? body.reviewer.trim() : '';
      if (body.supervisor_reviewed !== true || !reviewer) {
        throw new ApiError(409, 'A supervisor must review this crisis before it can be closed.', {
          code: 'supervisor_review_required',
        });
      }
      if (reviewer.length > 200) throw badRequest('"reviewer" is too long.');
      db.prepare('UPDATE risk_workflows SET supervisor_reviewed_at = ?, supervisor_reviewed_by = ? WHERE id = ?').run(
        at,
        reviewer,
        workflowId,
      );
      event(db, workflowId, therapistId, 'supervisor_signed_off', row.stage, reviewer, at);
    }
    db.prepare('UPDATE risk_workflows SET stage = ? WHERE id = ?').run(target, workflowId);
    event(db, workflowId, therapistId, 'advanced', target as Stage, null, at);
    return answer(
      db,
      therapistId,
      db.prepare('SELECT * FROM risk_workflows WHERE id = ?').get(workflowId) as WorkflowRow,
    );
  })();
}

export function resolveWorkflow(db: Db, therapistId: number, workflowId: number, at = now()): Fields {
  const row = ownedWorkflow(db, therapistId, workflowId);
  if (isPreLicensed(db, therapistId) && !row.supervisor_reviewed_at) {
    throw new ApiError(409, 'A supervisor must review this crisis before it can be closed.', {
      code: 'supervisor_review_required',
    });
  }
  db.transaction(() => {
    db.prepare("UPDATE risk_workflows SET status = 'resolved', resolved_at = ?, resolved_by = ? WHERE id = ?").run(
      at,
      therapistId,
      workflowId,
    );
    event(db, workflowId, therapistId, 'resolved', row.stage, null, at);
  })();
  return answer(
    db,
    therapistId,
    db.prepare('SELECT * FROM risk_workflows WHERE id = ?').get(workflowId) as WorkflowRow,
  );
}

// ---- high-acuity board -------------------------------------------------------------------------

type Severity = 'high' | 'medium' | 'watch';
const SEVERITY_RANK: Record<Severity, number> = { high: 3, medium: 2, watch: 1 };
const BY_LEVEL: Record<Level, Severity> = { high: 'high', moderate: 'medium', low: 'watch' };
const LEVEL_WORD: Record<Level, string> = { high: 'High', moderate: 'Moderate', low: 'Low' };

interface Reason {
  reason: string;
  detail: string;
  severity: Severity;
  at: string | null;
}

function reasonsOf(db: Db, patientId: number): Reason[] {
  const reasons: Reason[] = [];
  const level = newestOf<{ level: Level; set_at: string; rationale: string }>(
    db,
    'risk_levels',
    patientId,
    'level, set_at, rationale',
  );
  if (level && level.level !== 'low') {
    reasons.push({
      reason: `${LEVEL_WORD[level.level]} risk level`,
      detail: level.rationale,
      severity: BY_LEVEL[level.level],
      at: level.set_at,
    });
  }
  const suggestion = riskSuggestion(db, patientId);
  if (suggestion && isLevel(suggestion.level) && (!level || LEVEL_RANK[suggestion.level] > LEVEL_RANK[level.level])) {
    const source = suggestion.source_type === 'asq' ? 'ASQ' : 'C-SSRS';
    reasons.push({
      reason: level ? `${source} above the recorded level` : `${source} not yet triaged`,
      detail: `Suggests ${suggestion.level} risk${suggestion.severity_level ? ` (${String(suggestion.severity_level)})` : ''}.`,
      severity: BY_LEVEL[suggestion.level],
      at: String(suggestion.administered_at),
    });
  }
  const workflow = db
    .prepare("SELECT stage, created_at FROM risk_workflows WHERE patient_id = ? AND status = 'open'")
    .get(patientId) as { stage: Stage; created_at: string } | undefined;
  if (workflow) {
    reasons.push({
      reason: 'Open crisis workflow',
      detail: `At stage: ${NEXT_ACTION[workflow.stage].label}.`,
      severity: 'high',
      at: workflow.created_at,
    });
  }
  const nssi = newestOf<{ severity: Level | null; suicidal_function: number; administered_at: string }>(
    db,
    'risk_nssi',
    patientId,
    'severity, suicidal_function, administered_at',
  );
  if (nssi?.suicidal_function === 1) {
    reasons.push({
      reason: 'Self-injury with suicidal intent',
      detail: 'Consider the suicide-risk protocol.',
      severity: 'high',
      at: nssi.administered_at,
    });
  } else if (nssi?.severity === 'high' || nssi?.severity === 'moderate') {
    reasons.push({
      reason: 'Self-injury',
      detail: `${LEVEL_WORD[nssi.severity]} severity.`,
      severity: BY_LEVEL[nssi.severity],
      at: nssi.administered_at,
    });
  }
  const phq = db
    .prepare(
      "SELECT risk_flags, administered_at FROM assessments WHERE patient_id = ? AND template_type = 'phq-9' ORDER BY administered_at DESC, id DESC LIMIT 1",
    )
    .get(patientId) as { risk_flags: string; administered_at: string } | undefined;
  if (phq && parse<string[]>(phq.risk_flags, []).includes('phq9_item9')) {
    reasons.push({
      reason: 'PHQ-9 item 9 endorsed',
      detail: 'Thoughts of death or self-harm on the latest PHQ-9.',
      severity: 'medium',
      at: phq.administered_at,
    });
  }
  if (level?.level === 'high') {
    const plan = db.prepare('SELECT reviewed_at FROM risk_safety_plans WHERE patient_id = ?').get(patientId) as
      { reviewed_at: string | null } | undefined;
    const weekAgo = Date.now() - 7 * 86_400_000;
    if (!plan)
      reasons.push({
        reason: 'No safety plan',
        detail: 'High risk without a safety plan.',
        severity: 'high',
        at: null,
      });
    else if (!plan.reviewed_at || Date.parse(plan.reviewed_at) < weekAgo) {
      reasons.push({
        reason: 'Safety plan review due',
        detail: 'High risk calls for a weekly review.',
        severity: 'watch',
        at: plan.reviewed_at,
      });
    }
  }
  return reasons;
}

/** The clinician's active charts with open risk signals, gravest first, then the newest signal. */
export function acuityBoard(db: Db, therapistId: number): Fields {
  const patients = db
    .prepare("SELECT id, client_id, fields FROM patients WHERE therapist_id = ? AND status != 'archived'")
    .all(therapistId) as { id: number; client_id: string; fields: string }[];
  const items = patients
    .map((patient) => {
      const reasons = reasonsOf(db, patient.id);
      if (reasons.length === 0) return null;
      const highest = reasons.reduce<Severity>(
        (top, r) => (SEVERITY_RANK[r.severity] > SEVERITY_RANK[top] ? r.severity : top),
        'watch',
      );
      const dates = reasons.map((r) => r.at).filter((at): at is string => typeof at === 'string');
      const fields = parse<Fields>(patient.fields, {});
      return {
        patient_id: patient.id,
        client:
          typeof fields.display_name === 'string' && fields.display_name ? fields.display_name : patient.client_id,
        highest,
        reason_count: reasons.length,
        last_signal_at: dates.length > 0 ? dates.sort().at(-1) : null,
        reasons,
      };
    })
    .filter((item): item is NonNullable<typeof item> => item !== null)
    .sort(
      (a, b) =>
        SEVERITY_RANK[b.highest] - SEVERITY_RANK[a.highest] ||
        String(b.last_signal_at ?? '').localeCompare(String(a.last_signal_at ?? '')),
    );
  return { total: items.length, high: items.filter((item) => item.highest === 'high').length, items };
}
