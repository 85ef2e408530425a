import type { Db } from '../db.js';
import { ApiError } from '../http.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { signatureRecord } from '../shared/signatures.js';
import {
  ARCHIVED_LOCKED,
  canonicalContent,
  goalsOf,
  insertGoal,
  interventionsOf,
  type PlanRow,
  planOf,
  REVIEW_INTERVAL_DAYS,
  writablePlan,
} from './store.js';

const stamp = () => new Date().toISOString();

function reviseOn(db: Db, plan: PlanRow, kind: string, detail: string): void {
  const next = db
    .prepare(
      `SELECT COALESCE(MAX(r.revision_num), 0) + 1 FROM treatment_plan_revisions r
         JOIN treatment_plans p ON p.id = r.plan_id WHERE p.patient_id = ?`,
    )
    .pluck()
    .get(plan.patient_id) as number;
  db.prepare(
    'INSERT INTO treatment_plan_revisions (plan_id, revision_num, change_kind, change_detail, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(plan.id, next, kind, detail, stamp());
}

/** Signs an open plan with a drawn signature bound to the plan's content as it is now. */
export function signPlan(db: Db, therapistId: number, planId: number, signerName: unknown, dataUrl: unknown): PlanRow {
  const plan = writablePlan(db, therapistId, planId);
  const signature = signatureRecord({ signerName, dataUrl, document: canonicalContent(db, plan) });
  db.prepare(
    `UPDATE treatment_plans SET status = 'signed', signed_at = ?, signed_by_name = ?, signature_png = ?,
       signed_sha256 = ?, updated_at = ? WHERE id = ?`,
  ).run(signature.signed_at, signature.signer_name, signature.image_png, signature.document_sha256, stamp(), plan.id);
  reviseOn(db, plan, 'signed', `Signed by ${signature.signer_name}`);
  return planOf(db, therapistId, planId);
}

/**
 * Closes the current version and opens the next with the same summary and goals. The closed one
 * is archived exactly as it stood (a signed one keeps its signature and digest), so nothing that
 * was signed is ever edited in place. Goals keep the day they were set, so their baselines hold.
 */
function nextVersion(db: Db, therapistId: number, planId: number, kind: 'unlocked' | 'new_version'): PlanRow {
  const plan = planOf(db, therapistId, planId);
  if (plan.status === 'archived') throw new ApiError(423, ARCHIVED_LOCKED);
  if (kind === 'unlocked' && plan.status !== 'signed')
    throw new ApiError(409, 'This plan is not signed, so there is nothing to unlock.', { code: 'not_signed' });
  const today = clinicianToday(db, therapistId);
  const at = stamp();
  return db.transaction(() => {
    db.prepare(`UPDATE treatment_plans SET status = 'archived', end_date = ?, updated_at = ? WHERE id = ?`).run(
      today,
      at,
      plan.id,
    );
    const id = Number(
      db
        .prepare(
          `INSERT INTO treatment_plans (patient_id, summary, start_date, review_due_date, last_reviewed_at, previous_plan_id, created_at, updated_at)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
        )
        .run(
          plan.patient_id,
          plan.summary,
          today,
          kind === 'unlocked' ? plan.review_due_date : addDays(today, REVIEW_INTERVAL_DAYS),
          plan.last_reviewed_at,
          plan.id,
          at,
          at,
        ).lastInsertRowid,
    );
    const next = planOf(db, therapistId, id);
    for (const goal of goalsOf(db, plan.id)) {
      const goalId = insertGoal(
        db,
        next,
        {
          goal_text: goal.goal_text,
          target_metric: goal.target_metric,
          linked_assessment_type: goal.linked_assessment_type,
          interventions: interventionsOf(goal.interventions),
        },
        goal.created_at,
      );
      db.prepare('UPDATE treatment_plan_goals SET status = ?, met_at = ? WHERE id = ?').run(
        goal.status,
        goal.met_at,
        goalId,
      );
    }
    reviseOn(
      db,
      next,
      kind,
      kind === 'unlocked' ? `Signed version #${plan.id} kept on record` : `Version #${plan.id} archived`,
    );
    return next;
  })();
}

export const unlockPlan = (db: Db, therapistId: number, planId: number) =>
  nextVersion(db, therapistId, planId, 'unlocked');
export const newVersion = (db: Db, therapistId: number, planId: number) =>
  nextVersion(db, therapistId, planId, 'new_version');
