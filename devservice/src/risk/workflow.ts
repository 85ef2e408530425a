import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { authorName, isPreLicensed, now } from './records.js';
import { addDays, clinicianZone, dayOf } from '../shared/clinicianDay.js';

// ---- crisis workflow -------------------------------------------------------------------------

export type Stage = 'screen' | 'severity' | 'safety_plan' | 'supervisor_review' | 'follow_up';

export function stagesFor(preLicensed: boolean): Stage[] {
  return preLicensed
    ? ['screen', 'severity', 'safety_plan', 'supervisor_review', 'follow_up']
    : ['screen', 'severity', 'safety_plan', 'follow_up'];
}

export const NEXT_ACTION: Record<Stage, { label: string; instruction: string }> = {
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

/** Two days on from the clinician's own day of the follow-up, not from UTC's. */
function followUpDate(db: Db, therapistId: number, at: string): string {
  return addDays(dayOf(at, clinicianZone(db, therapistId)), 2);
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
          .run(row.patient_id, therapistId, 'Crisis follow-up contact', followUpDate(db, therapistId, at), at);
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
