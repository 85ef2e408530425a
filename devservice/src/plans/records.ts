import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { goalsOf, interventionsOf, type PlanRow } from './store.js';

/** The plan's history on the chart's timeline, and every version in the record export. */

const KIND_TITLES: Record<string, string> = {
  created: 'Treatment plan started',
  signed: 'Treatment plan signed',
  reviewed: 'Treatment plan reviewed',
  unlocked: 'Treatment plan unlocked',
  new_version: 'New treatment plan version',
  template_applied: 'Template applied to plan',
  goal_added: 'Goal added',
  goal_status: 'Goal status changed',
  goal_removed: 'Goal removed',
  goal_edited: 'Goal edited',
  summary_edited: 'Plan summary edited',
};

function events(db: Db, patientId: number): ChartEvent[] {
  const rows = db
    .prepare(
      `SELECT r.id, r.change_kind, r.change_detail, r.created_at FROM treatment_plan_revisions r
         JOIN treatment_plans p ON p.id = r.plan_id WHERE p.patient_id = ?`,
    )
    .all(patientId) as { id: number; change_kind: string; change_detail: string; created_at: string }[];
  return rows.map((row) => ({
    id: `treatment_plan:${row.id}`,
    source: 'treatment_plan',
    title: KIND_TITLES[row.change_kind] ?? 'Treatment plan changed',
    action: row.change_kind,
    detail: row.change_detail,
    severity:
      row.change_kind === 'signed'
        ? 'success'
        : row.change_kind === 'goal_status' && row.change_detail.endsWith('met')
          ? 'success'
          : 'info',
    actor: 'clinician',
    createdAt: row.created_at,
  }));
}

export function planText(db: Db, plan: PlanRow): string {
  const lines = [
    `Treatment plan #${plan.id} (${plan.status})`,
    `Started: ${plan.start_date}${plan.end_date ? ` · Ended: ${plan.end_date}` : ''}`,
    `Review due: ${plan.review_due_date ?? 'not set'}`,
    plan.signed_at
      ? `Signed by ${plan.signed_by_name ?? ''} at ${plan.signed_at} · content SHA-256 ${plan.signed_sha256 ?? ''}`
      : 'Not signed',
    '',
    'Summary',
    plan.summary || '(none)',
    '',
    'Goals',
  ];
  goalsOf(db, plan.id).forEach((goal, index) => {
    lines.push(`${index + 1}. ${goal.goal_text}`);
    if (goal.target_metric) lines.push(`   Target: ${goal.target_metric}`);
    if (goal.linked_assessment_type) lines.push(`   Measure: ${goal.linked_assessment_type}`);
    lines.push(`   Status: ${goal.status.replace('_', ' ')}${goal.met_at ? ` (met ${goal.met_at})` : ''}`);
    const interventions = interventionsOf(goal.interventions);
    if (interventions.length) lines.push(`   Interventions: ${interventions.join('; ')}`);
  });
  return `${lines.join('\n')}\n`;
}

function plansOf(db: Db, patientId: number): PlanRow[] {
  return db.prepare('SELECT * FROM treatment_plans WHERE patient_id = ? ORDER BY id').all(patientId) as PlanRow[];
}

function exportFiles(db: Db, patientId: number): ExportFile[] {
  return plansOf(db, patientId).map((plan) => ({
    folder: 'plans',
    name: `plan-${plan.id}-${plan.status}`,
    extension: 'txt',
    content: planText(db, plan),
  }));
}

function summary(db: Db, patientId: number) {
  const plans = plansOf(db, patientId);
  const current = plans.find((plan) => plan.status !== 'archived');
  return {
    current_status: current?.status ?? null,
    goal_count: current ? goalsOf(db, current.id).length : 0,
    versions: plans.length,
  };
}

export const planRecords: ChartRecordSource = { kind: 'treatment_plan', events, exportFiles, summary };
