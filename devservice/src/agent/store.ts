import { randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, conflict, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';

const now = () => new Date().toISOString();

// --- proposals and approvals -----------------------------------------------------------------

export type ActionKind = 'book_appointment' | 'assessment_link' | 'batch_assessments';

interface ActionRow {
  id: string;
  therapist_id: number;
  kind: ActionKind;
  payload: string;
  status: 'pending' | 'applied' | 'rejected';
  result: string | null;
}

/** A proposal the clinician must approve before anything changes; its id is unguessable. */
export function propose(db: Db, therapistId: number, kind: ActionKind, payload: Fields): string {
  const id = `act_${randomBytes(12).toString('base64url')}`;
  db.prepare('INSERT INTO agent_actions (id, therapist_id, kind, payload, created_at) VALUES (?, ?, ?, ?, ?)').run(
    id,
    therapistId,
    kind,
    JSON.stringify(payload),
    now(),
  );
  return id;
}

function actionOf(db: Db, therapistId: number, id: string): ActionRow {
  const row = db.prepare('SELECT * FROM agent_actions WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    ActionRow | undefined;
  if (!row) throw notFound('That action is no longer available.');
  return row;
}

export type Apply = (kind: ActionKind, payload: Fields, decision: Fields) => Fields;

/**
 * Approves or cancels a proposal exactly once. The change and the "applied" mark are one
 * transaction, so a second press, a retry after a lost answer or a replayed event finds it
 * applied and gets the first answer back, with nothing done again. A change that fails leaves the
 * proposal pending, so it can be tried again.
 */
export function decide(
  db: Db,
  therapistId: number,
  id: string,
  approved: boolean,
  apply: Apply,
  decision: Fields = {},
): Fields {
  return db.transaction(() => {
    const row = actionOf(db, therapistId, id);
    if (row.status === 'applied') {
      if (!approved) throw conflict('already_applied', 'This action was already carried out.');
      return { ...(JSON.parse(row.result ?? '{}') as Fields), replayed: true };
    }
    if (row.status === 'rejected') {
      if (!approved) return { ok: true, status: 'rejected', replayed: true };
      throw conflict('cancelled', 'This action was cancelled.');
    }
    if (!approved) {
      db.prepare("UPDATE agent_actions SET status = 'rejected', decided_at = ? WHERE id = ?").run(now(), id);
      return { ok: true, status: 'rejected' };
    }
    const result = { ok: true, status: 'applied', ...apply(row.kind, JSON.parse(row.payload) as Fields, decision) };
    db.prepare("UPDATE agent_actions SET status = 'applied', result = ?, decided_at = ? WHERE id = ?").run(
      JSON.stringify(result),
      now(),
      id,
    );
    return result;
  })();
}

export function actionKind(db: Db, therapistId: number, id: string): ActionKind {
  return actionOf(db, therapistId, id).kind;
}

// --- follow-up tasks -------------------------------------------------------------------------

export function addFollowUp(
  db: Db,
  therapistId: number,
  input: { description: string; scheduledFor: string | null; clientId: number | null; taskType: string },
): Fields {
  if (input.clientId !== null) getPatient(db, therapistId, input.clientId);
  const result = db
    .prepare(
      `INSERT INTO agent_follow_up_tasks (therapist_id, patient_id, description, scheduled_for, task_type, created_at)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(therapistId, input.clientId, input.description, input.scheduledFor, input.taskType, now());
  return db.prepare('SELECT * FROM agent_follow_up_tasks WHERE id = ?').get(Number(result.lastInsertRowid)) as Fields;
}

export function listFollowUps(db: Db, therapistId: number): Fields[] {
  return db
    .prepare('SELECT * FROM agent_follow_up_tasks WHERE therapist_id = ? ORDER BY id')
    .all(therapistId) as Fields[];
}

// --- memory ----------------------------------------------------------------------------------

const CLINICIAN = 0;

export interface MemoryRow {
  patient_id: number;
  memory_md: string;
  last_dreamed_at: string | null;
  updated_at: string;
}

export function memoryEnabled(db: Db, therapistId: number): boolean {
  const row = db
    .prepare("SELECT value FROM therapist_settings WHERE therapist_id = ? AND key = 'ai_memory_enabled'")
    .get(therapistId) as { value: string } | undefined;
  return row ? JSON.parse(row.value) !== false : true;
}

export function readMemory(db: Db, therapistId: number, patientId: number | null): MemoryRow | null {
  return (
    (db
      .prepare(
        'SELECT patient_id, memory_md, last_dreamed_at, updated_at FROM agent_memory WHERE therapist_id = ? AND patient_id = ?',
      )
      .get(therapistId, patientId ?? CLINICIAN) as MemoryRow | undefined) ?? null
  );
}

export function writeMemory(
  db: Db,
  therapistId: number,
  patientId: number | null,
  memory: string,
  dreamed = false,
): MemoryRow {
  if (patientId !== null) getPatient(db, therapistId, patientId);
  const stamp = now();
  db.prepare(
    `INSERT INTO agent_memory (therapist_id, patient_id, memory_md, last_dreamed_at, updated_at) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (therapist_id, patient_id) DO UPDATE SET memory_md = excluded.memory_md, updated_at = excluded.updated_at,
       last_dreamed_at = COALESCE(excluded.last_dreamed_at, agent_memory.last_dreamed_at)`,
  ).run(therapistId, patientId ?? CLINICIAN, memory, dreamed ? stamp : null, stamp);
  return readMemory(db, therapistId, patientId) as MemoryRow;
}

export function deleteMemory(db: Db, therapistId: number, patientId: number): void {
  getPatient(db, therapistId, patientId);
  db.prepare('DELETE FROM agent_memory WHERE therapist_id = ? AND patient_id = ?').run(therapistId, patientId);
}

/** Adds one remembered line; the earlier text travels with the notice so undo can put it back. */
export function remember(
  db: Db,
  therapistId: number,
  patientId: number | null,
  note: string,
): { prior: string | null; memory: MemoryRow } {
  const prior = readMemory(db, therapistId, patientId)?.memory_md ?? null;
  const line = `- ${note}`;
  const memory = writeMemory(db, therapistId, patientId, prior ? `${prior.trimEnd()}\n${line}` : line);
  return { prior, memory };
}

export function memoryOverview(db: Db, therapistId: number): Fields {
  const rows = db
    .prepare(
      `SELECT m.patient_id, m.memory_md, m.last_dreamed_at, m.updated_at, p.client_id,
         json_extract(p.fields, '$.display_name') AS display_name
       FROM agent_memory m LEFT JOIN patients p ON p.id = m.patient_id AND p.therapist_id = m.therapist_id
       WHERE m.therapist_id = ? ORDER BY m.patient_id`,
    )
    .all(therapistId) as (MemoryRow & { display_name: string | null; client_id: string | null })[];
  const conversations = db
    .prepare('SELECT id, summary, created_at FROM agent_summaries WHERE therapist_id = ? ORDER BY id DESC')
    .all(therapistId);
  return {
    enabled: memoryEnabled(db, therapistId),
    therapist: rows.find((row) => row.patient_id === CLINICIAN) ?? null,
    patients: rows.filter((row) => row.patient_id !== CLINICIAN),
    conversations,
  };
}

export function forgetSummary(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM agent_summaries WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound();
}

// --- background tasks, artifacts, supervision items ----------------------------------------------

export function addBackgroundTask(
  db: Db,
  therapistId: number,
  task: { title: string; prompt: string | null; directAction: Fields | null; context: Fields },
): Fields {
  const result = db
    .prepare(
      `INSERT INTO agent_background_tasks (therapist_id, title, prompt, direct_action, context, created_at) VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      task.title,
      task.prompt,
      task.directAction ? JSON.stringify(task.directAction) : null,
      JSON.stringify(task.context),
      now(),
    );
  return { id: Number(result.lastInsertRowid), title: task.title, status: 'queued' };
}

export function addArtifact(db: Db, therapistId: number, title: string, body: string): number {
  const result = db
    .prepare('INSERT INTO agent_artifacts (therapist_id, title, body, created_at) VALUES (?, ?, ?, ?)')
    .run(therapistId, title, body, now());
  return Number(result.lastInsertRowid);
}

export function getArtifact(
  db: Db,
  therapistId: number,
  id: number,
): { title: string; body: string; created_at: string } {
  const row = db
    .prepare('SELECT title, body, created_at FROM agent_artifacts WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as { title: string; body: string; created_at: string } | undefined;
  if (!row) throw notFound('That document is no longer available.');
  return row;
}

export function addSupervisionItem(db: Db, therapistId: number, item: Fields): Fields {
  const patientId = item.patient_id as number | null;
  if (patientId !== null) getPatient(db, therapistId, patientId);
  const result = db
    .prepare(
      `INSERT INTO agent_supervision_items (therapist_id, patient_id, title, details, priority, source, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(therapistId, patientId, item.title, item.details, item.priority, item.source, now());
  return { id: Number(result.lastInsertRowid) };
}

// --- onboarding interview ------------------------------------------------------------------------

export const STAGES: readonly { stage: string; title: string }[] = [
  { stage: 'identity', title: 'First, how should I know you?' },
  { stage: 'clinical_style', title: 'How do you think clinically?' },
  { stage: 'workflow', title: 'How should I help day to day?' },
  { stage: 'assistant_style', title: 'Last bit: how should I show up?' },
];

export function onboardingAnswers(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT stage, response FROM agent_onboarding_answers WHERE therapist_id = ?')
    .all(therapistId) as { stage: string; response: string }[];
  return STAGES.flatMap(({ stage, title }) => {
    const row = rows.find((r) => r.stage === stage);
    return row ? [{ stage, response: row.response, title }] : [];
  });
}

export function saveOnboardingAnswer(db: Db, therapistId: number, stage: string, response: string): void {
  if (!STAGES.some((s) => s.stage === stage)) throw new ApiError(400, 'That is not a step of the interview.');
  db.prepare(
    `INSERT INTO agent_onboarding_answers (therapist_id, stage, response, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (therapist_id, stage) DO UPDATE SET response = excluded.response, updated_at = excluded.updated_at`,
  ).run(therapistId, stage, response, now());
}

export function profileOf(db: Db, therapistId: number): string | null {
  const row = db.prepare('SELECT profile FROM agent_profiles WHERE therapist_id = ?').get(therapistId) as
    { profile: string } | undefined;
  return row?.profile ?? null;
}

export function saveProfile(db: Db, therapistId: number, profile: string): void {
  db.prepare(
    `INSERT INTO agent_profiles (therapist_id, profile, updated_at) VALUES (?, ?, ?)
     ON CONFLICT (therapist_id) DO UPDATE SET profile = excluded.profile, updated_at = excluded.updated_at`,
  ).run(therapistId, profile, now());
}
