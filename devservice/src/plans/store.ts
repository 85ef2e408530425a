import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { isLinkedMeasure, type LinkedMeasure, progressOf, scoreSeries } from './progress.js';

/**
 * A chart's treatment plan: one current version (open or signed) and the archived ones before
 * it. A signed or archived version is part of the record: every write refuses it with a 423, so
 * changing a signed plan always means a new version and the signed one stays as it was signed.
 */

export const SIGNED_LOCKED = 'This plan is signed and locked. Unlock it or start a new version to make changes.';
export const ARCHIVED_LOCKED = 'This is an earlier version of the plan, kept for your records; it cannot be changed.';
/** Days from the start (or the last review) until the plan is due for review again. */
export const REVIEW_INTERVAL_DAYS = 90;

export type PlanStatus = 'open' | 'signed' | 'archived';
export type GoalStatus = 'active' | 'in_progress' | 'met';

export interface PlanRow {
  id: number;
  patient_id: number;
  status: PlanStatus;
  summary: string;
  start_date: string;
  end_date: string | null;
  review_due_date: string | null;
  last_reviewed_at: string | null;
  signed_at: string | null;
  signed_by_name: string | null;
  signed_sha256: string | null;
  previous_plan_id: number | null;
  created_at: string;
  updated_at: string;
}

export interface GoalRow {
  id: number;
  plan_id: number;
  position: number;
  goal_text: string;
  target_metric: string | null;
  linked_assessment_type: LinkedMeasure | null;
  status: GoalStatus;
  interventions: string;
  met_at: string | null;
  created_at: string;
}

export interface GoalInput {
  goal_text: string;
  target_metric: string | null;
  linked_assessment_type: LinkedMeasure | null;
  interventions: string[];
}

const stamp = () => new Date().toISOString();
const PLAN_COLUMNS = `p.id, p.patient_id, p.status, p.summary, p.start_date, p.end_date, p.review_due_date,
  p.last_reviewed_at, p.signed_at, p.signed_by_name, p.signed_sha256, p.previous_plan_id, p.created_at, p.updated_at`;

export function interventionsOf(text: string): string[] {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
  } catch {
    return [];
  }
}

/** A plan of one of this clinician's charts; another clinician's answers like a missing one. */
export function planOf(db: Db, therapistId: number, planId: number): PlanRow {
  const row = db
    .prepare(
      `SELECT ${PLAN_COLUMNS} FROM treatment_plans p JOIN patients c ON c.id = p.patient_id
               WHERE p.id = ? AND c.therapist_id = ?`,
    )
    .get(planId, therapistId) as PlanRow | undefined;
  if (!row) throw notFound('Treatment plan not found.');
  return row;
}

/** The plan, if it may still change; the refusal says why not. */
export function writablePlan(db: Db, therapistId: number, planId: number): PlanRow {
  const plan = planOf(db, therapistId, planId);
  if (plan.status === 'signed') throw new ApiError(423, SIGNED_LOCKED);
  if (plan.status === 'archived') throw new ApiError(423, ARCHIVED_LOCKED);
  return plan;
}

export function currentPlan(db: Db, patientId: number): PlanRow | undefined {
  return db
    .prepare(`SELECT ${PLAN_COLUMNS} FROM treatment_plans p WHERE p.patient_id = ? AND p.status <> 'archived'`)
    .get(patientId) as PlanRow | undefined;
}

export function goalsOf(db: Db, planId: number): GoalRow[] {
  return db
    .prepare('SELECT * FROM treatment_plan_goals WHERE plan_id = ? ORDER BY position, id')
    .all(planId) as GoalRow[];
}

function revise(db: Db, plan: PlanRow, kind: string, detail: string): void {
  const next = db
    .prepare(
      `SELECT COALESCE(MAX(r.revision_num), 0) + 1 FROM treatment_plan_revisions r
         JOIN treatment_plans p ON p.id = r.plan_id WHERE p.patient_id = ?`,
    )
    .pluck()
    .get(plan.patient_id) as number;
  db.prepare(
    'INSERT INTO treatment_plan_revisions (plan_id, revision_num, change_kind, change_detail, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(plan.id, next, kind, detail.slice(0, 300), stamp());
  db.prepare('UPDATE treatment_plans SET updated_at = ? WHERE id = ?').run(stamp(), plan.id);
}

function goalView(db: Db, patientId: number, goal: GoalRow): Fields {
  const measure = goal.linked_assessment_type;
  const progress = measure ? progressOf(scoreSeries(db, patientId, measure), goal.created_at) : null;
  return {
    id: goal.id,
    goal_text: goal.goal_text,
    target_metric: goal.target_metric,
    linked_assessment_type: measure ?? '',
    status: goal.status,
    interventions: interventionsOf(goal.interventions),
    met_at: goal.met_at,
    created_at: goal.created_at,
    baseline_value: progress?.baseline_value ?? null,
    current_value: progress?.current_value ?? null,
    change: progress?.change ?? null,
    progress_percent: progress?.progress_percent ?? null,
    score_count: progress?.score_count ?? 0,
    progress_note: progress?.progress_note ?? null,
  };
}

const planFields = (plan: PlanRow): Fields => ({
  id: plan.id,
  status: plan.status,
  summary: plan.summary,
  signed_at: plan.signed_at,
  last_reviewed_at: plan.last_reviewed_at,
  review_due_date: plan.review_due_date,
  start_date: plan.start_date,
  end_date: plan.end_date,
  created_at: plan.created_at,
});

/** Everything the chart's plan panel shows, with progress worked out from the scores now. */
export function planView(db: Db, therapistId: number, patientId: number): Fields {
  const patient = getPatient(db, therapistId, patientId);
  const plan = currentPlan(db, patientId);
  const today = clinicianToday(db, therapistId);
  const archived = db
    .prepare(
      `SELECT ${PLAN_COLUMNS} FROM treatment_plans p WHERE p.patient_id = ? AND p.status = 'archived' ORDER BY p.id DESC`,
    )
    .all(patientId) as PlanRow[];
  const revisions = db
    .prepare(
      `SELECT r.id, r.revision_num, r.change_kind, r.change_detail, r.created_at FROM treatment_plan_revisions r
         JOIN treatment_plans p ON p.id = r.plan_id WHERE p.patient_id = ? ORDER BY r.revision_num DESC`,
    )
    .all(patientId);
  const legacy = typeof patient.treatment_goals === 'string' ? patient.treatment_goals.trim() : '';
  return {
    plan: plan ? planFields(plan) : null,
    goals: plan ? goalsOf(db, plan.id).map((goal) => goalView(db, patientId, goal)) : [],
    revisions,
    review_due: plan?.review_due_date ? plan.review_due_date <= today : false,
    signed_by_name: plan?.signed_by_name ?? null,
    archived_plans: archived.map((old) => ({
      ...planFields(old),
      signed_by_name: old.signed_by_name,
      goals: goalsOf(db, old.id).map((goal) => goalView(db, patientId, goal)),
    })),
    legacy_treatment_goals: legacy || null,
    today,
  };
}

export function createPlan(db: Db, therapistId: number, patientId: number, summary: string): PlanRow {
  getPatient(db, therapistId, patientId);
  if (currentPlan(db, patientId))
    throw new ApiError(409, 'This client already has a treatment plan. Start a new version instead.', {
      code: 'plan_exists',
    });
  const today = clinicianToday(db, therapistId);
  const at = stamp();
  const id = Number(
    db
      .prepare(
        `INSERT INTO treatment_plans (patient_id, summary, start_date, review_due_date, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(patientId, summary, today, addDays(today, REVIEW_INTERVAL_DAYS), at, at).lastInsertRowid,
  );
  const plan = planOf(db, therapistId, id);
  revise(db, plan, 'created', summary ? summary.slice(0, 120) : 'Empty plan');
  return plan;
}

export function updateSummary(db: Db, therapistId: number, planId: number, summary: string): PlanRow {
  const plan = writablePlan(db, therapistId, planId);
  db.prepare('UPDATE treatment_plans SET summary = ? WHERE id = ?').run(summary, plan.id);
  revise(db, plan, 'summary_edited', summary.slice(0, 120));
  return planOf(db, therapistId, planId);
}

export function goalInput(body: Fields): GoalInput {
  const goalText = typeof body.goal_text === 'string' ? body.goal_text.trim() : '';
  if (!goalText) throw badRequest('Write the goal first.');
  if (goalText.length > 1000) throw badRequest('That goal is too long.');
  const target = typeof body.target_metric === 'string' ? body.target_metric.trim().slice(0, 300) : '';
  const link = body.linked_assessment_type;
  if (link !== undefined && link !== null && link !== '' && !isLinkedMeasure(link))
    throw badRequest('Goals can follow PHQ-9, GAD-7 or PCL-5 only.');
  const interventions = Array.isArray(body.interventions)
    ? body.interventions
        .filter((item): item is string => typeof item === 'string')
        .map((item) => item.trim().slice(0, 200))
        .filter(Boolean)
        .slice(0, 20)
    : [];
  return {
    goal_text: goalText,
    target_metric: target || null,
    linked_assessment_type: isLinkedMeasure(link) ? link : null,
    interventions,
  };
}

/** Adds to an open plan; the caller has already checked it may change. */
export function insertGoal(db: Db, plan: PlanRow, input: GoalInput, createdAt = stamp()): number {
  const position = db
    .prepare('SELECT COALESCE(MAX(position), 0) + 1 FROM treatment_plan_goals WHERE plan_id = ?')
    .pluck()
    .get(plan.id) as number;
  return Number(
    db
      .prepare(
        `INSERT INTO treatment_plan_goals (plan_id, position, goal_text, target_metric, linked_assessment_type, interventions, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        plan.id,
        position,
        input.goal_text,
        input.target_metric,
        input.linked_assessment_type,
        JSON.stringify(input.interventions),
        createdAt,
      ).lastInsertRowid,
  );
}

export function addGoal(db: Db, therapistId: number, planId: number, input: GoalInput): Fields {
  const plan = writablePlan(db, therapistId, planId);
  const id = insertGoal(db, plan, input);
  revise(db, plan, 'goal_added', input.goal_text);
  return goalView(db, plan.patient_id, goalRow(db, plan.id, id));
}

function goalRow(db: Db, planId: number, goalId: number): GoalRow {
  const goal = db.prepare('SELECT * FROM treatment_plan_goals WHERE id = ? AND plan_id = ?').get(goalId, planId) as
    GoalRow | undefined;
  if (!goal) throw notFound('Goal not found.');
  return goal;
}

const GOAL_STATUSES: readonly GoalStatus[] = ['active', 'in_progress', 'met'];

export function updateGoal(db: Db, therapistId: number, planId: number, goalId: number, body: Fields): Fields {
  const plan = writablePlan(db, therapistId, planId);
  const goal = goalRow(db, plan.id, goalId);
  if (body.status !== undefined) {
    if (!GOAL_STATUSES.includes(body.status as GoalStatus)) throw badRequest('A goal is active, in progress or met.');
    const status = body.status as GoalStatus;
    db.prepare('UPDATE treatment_plan_goals SET status = ?, met_at = ? WHERE id = ?').run(
      status,
      status === 'met' ? (goal.met_at ?? stamp()) : null,
      goal.id,
    );
    revise(db, plan, 'goal_status', `${goal.goal_text.slice(0, 80)} → ${status.replace('_', ' ')}`);
  }
  if (body.goal_text !== undefined || body.target_metric !== undefined) {
    const next = goalInput({
      goal_text: body.goal_text ?? goal.goal_text,
      target_metric: body.target_metric ?? goal.target_metric,
      linked_assessment_type: body.linked_assessment_type ?? goal.linked_assessment_type,
    });
    db.prepare(
      'UPDATE treatment_plan_goals SET goal_text = ?, target_metric = ?, linked_assessment_type = ? WHERE id = ?',
    ).run(next.goal_text, next.target_metric, next.linked_assessment_type, goal.id);
    revise(db, plan, 'goal_edited', next.goal_text);
  }
  return goalView(db, plan.patient_id, goalRow(db, plan.id, goal.id));
}

export function deleteGoal(db: Db, therapistId: number, planId: number, goalId: number): void {
  const plan = writablePlan(db, therapistId, planId);
  const goal = goalRow(db, plan.id, goalId);
  db.prepare('DELETE FROM treatment_plan_goals WHERE id = ?').run(goal.id);
  revise(db, plan, 'goal_removed', goal.goal_text);
}

export function markReviewed(db: Db, therapistId: number, planId: number): PlanRow {
  const plan = writablePlan(db, therapistId, planId);
  const today = clinicianToday(db, therapistId);
  db.prepare('UPDATE treatment_plans SET last_reviewed_at = ?, review_due_date = ? WHERE id = ?').run(
    stamp(),
    addDays(today, REVIEW_INTERVAL_DAYS),
    plan.id,
  );
  revise(db, plan, 'reviewed', `Next review ${addDays(today, REVIEW_INTERVAL_DAYS)}`);
  return planOf(db, therapistId, planId);
}

/** The text a signature binds to: the plan's own words and goals, in a fixed order. */
export function canonicalContent(db: Db, plan: PlanRow): string {
  return JSON.stringify({
    plan_id: plan.id,
    patient_id: plan.patient_id,
    summary: plan.summary,
    start_date: plan.start_date,
    review_due_date: plan.review_due_date,
    goals: goalsOf(db, plan.id).map((goal) => ({
      goal_text: goal.goal_text,
      target_metric: goal.target_metric,
      linked_assessment_type: goal.linked_assessment_type,
      status: goal.status,
      interventions: interventionsOf(goal.interventions),
    })),
  });
}
