import { randomBytes } from 'node:crypto';
import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { sha256Hex } from '../shared/signatures.js';
import type { LinkedMeasure } from './progress.js';
import { canonicalContent, type GoalStatus, insertGoal, planOf } from './store.js';

/** A 1×1 drawn-signature stand-in: the demo's signed plan carries an image like a real one. */
const DEMO_SIGNATURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

interface DemoGoal {
  text: string;
  target: string | null;
  measure: LinkedMeasure | null;
  status?: GoalStatus;
  interventions: string[];
}

interface DemoPlan {
  summary: string;
  startedDaysAgo: number;
  /** Negative: the review date has passed. */
  reviewInDays: number;
  signed?: boolean;
  /** An earlier version closed this many days ago. */
  previousEndedDaysAgo?: number;
  goals: DemoGoal[];
  /** The presenting concern this plan is written for: it goes only to a client who has it. */
  concern?: RegExp;
}

const PHQ = (status?: GoalStatus): DemoGoal => ({
  text: 'Reduce depressive symptoms through behavioral activation',
  target: 'PHQ-9 below 5',
  measure: 'phq9',
  status,
  interventions: ['Behavioral activation', 'Activity scheduling'],
});
const GAD = (status?: GoalStatus): DemoGoal => ({
  text: 'Lower daily worry with scheduled worry time and relaxation',
  target: 'GAD-7 below 5',
  measure: 'gad7',
  status,
  interventions: ['Worry postponement', 'Progressive muscle relaxation'],
});

// Matched in order to the caseload's active individual clients, most of whom have measures.
const PLANS: readonly (DemoPlan | null)[] = [
  {
    concern: /job loss/i,
    summary: 'Moderately severe depression after a job loss; building routine and re-engaging with friends.',
    startedDaysAgo: 150,
    reviewInDays: 40,
    signed: true,
    goals: [
      PHQ('in_progress'),
      GAD('met'),
      {
        text: 'Return to a regular sleep window',
        target: 'In bed by 23:00 five nights a week',
        measure: null,
        status: 'met',
        interventions: ['Sleep hygiene'],
      },
    ],
  },
  {
    concern: /postpartum/i,
    summary: 'Mood and anxiety have worsened over the last two months; plan under review.',
    startedDaysAgo: 120,
    reviewInDays: -6,
    goals: [PHQ('active'), GAD('active')],
  },
  {
    concern: /grief|low mood/i,
    summary: 'Persistent low mood with little change so far; adjusting approach.',
    startedDaysAgo: 100,
    reviewInDays: -1,
    previousEndedDaysAgo: 100,
    goals: [
      PHQ('in_progress'),
      {
        text: 'Reconnect with two friends',
        target: 'One social contact a week',
        measure: null,
        status: 'active',
        interventions: ['Values clarification'],
      },
    ],
  },
  {
    concern: /car accident/i,
    summary: 'Trauma-related symptoms after a car accident; stabilization phase complete.',
    startedDaysAgo: 140,
    reviewInDays: 20,
    goals: [
      {
        text: 'Reduce trauma-related symptoms',
        target: 'PCL-5 below 33',
        measure: 'pcl5',
        status: 'in_progress',
        interventions: ['Cognitive processing', 'Grounding skills'],
      },
      PHQ('in_progress'),
    ],
  },
  {
    concern: /panic/i,
    summary: '',
    startedDaysAgo: 3,
    reviewInDays: 87,
    goals: [{ text: 'Identify triggers for panic episodes', target: null, measure: null, interventions: [] }],
  },
  {
    concern: /worry|social anxiety/i,
    summary: 'Mild depression and anxiety, responding well; preparing for step-down.',
    startedDaysAgo: 90,
    reviewInDays: 12,
    goals: [PHQ('met'), GAD('in_progress')],
  },
  null,
  {
    concern: /relocation/i,
    summary: 'Adjustment after relocation; new PHQ-9 goal set this week.',
    startedDaysAgo: 7,
    reviewInDays: 83,
    goals: [PHQ('active')],
  },
];

/**
 * Clients past the hand-written ones: most have a plan from their own stated goals, started at
 * different times, a few past their review date; every fifth has none yet.
 */
function laterPlan(db: Db, patientId: number, index: number): DemoPlan | null {
  if (index % 5 === 4) return null;
  const fields = JSON.parse(
    (db.prepare('SELECT fields FROM patients WHERE id = ?').pluck().get(patientId) as string | undefined) ?? '{}',
  ) as Record<string, unknown>;
  const stated = typeof fields.treatment_goals === 'string' ? fields.treatment_goals : '';
  const concern = typeof fields.presenting_concerns === 'string' ? fields.presenting_concerns : '';
  const own: DemoGoal[] = stated
    .split(/[;\n]+/)
    .map((goal) => goal.trim())
    .filter(Boolean)
    .slice(0, 2)
    .map((goal, n) => ({
      text: goal.charAt(0).toUpperCase() + goal.slice(1),
      target: null,
      measure: null,
      status: n === 0 && index % 3 === 0 ? 'in_progress' : 'active',
      interventions: [],
    }));
  const startedDaysAgo = 14 + ((index * 23) % 160);
  return {
    summary: concern ? `Presenting concerns: ${concern}.` : '',
    startedDaysAgo,
    // Reviews fall every 90 days from the start; one client in four has let the latest one pass.
    reviewInDays: index % 4 === 1 ? -((index % 7) + 1) : 90 * Math.ceil((startedDaysAgo + 1) / 90) - startedDaysAgo,
    // The measure that follows the client's concern: mood by PHQ-9, worry and panic by GAD-7.
    goals: [...own, ...(MOOD.test(concern) ? [PHQ('active')] : ANXIETY.test(concern) ? [GAD('active')] : [])],
  };
}

const MOOD = /mood|depress|grief|burnout|postpartum|relocation/i;
const ANXIETY = /worry|anxiety|panic|checking/i;

/**
 * The hand-written plans, each given to the first client whose concern it describes; every other
 * client gets a plan from their own stated goals (or none yet).
 */
function assignPlans(db: Db, patients: readonly number[]): Map<number, DemoPlan | null> {
  const concernOf = (id: number) => {
    const fields = JSON.parse(
      (db.prepare('SELECT fields FROM patients WHERE id = ?').pluck().get(id) as string | undefined) ?? '{}',
    ) as Record<string, unknown>;
    return typeof fields.presenting_concerns === 'string' ? fields.presenting_concerns : '';
  };
  const assigned = new Map<number, DemoPlan | null>();
  for (const plan of PLANS) {
    if (!plan) continue;
    const patient = patients.find((id) => !assigned.has(id) && (!plan.concern || plan.concern.test(concernOf(id))));
    if (patient !== undefined) assigned.set(patient, plan);
  }
  patients.forEach((id, index) => {
    if (!assigned.has(id)) assigned.set(id, laterPlan(db, id, index));
  });
  // Every caseload shows a signed plan, whichever concerns it happens to hold.
  if (![...assigned.values()].some((plan) => plan?.signed)) {
    const first = [...assigned.entries()].find(([, plan]) => plan && plan.reviewInDays > 0);
    if (first?.[1]) assigned.set(first[0], { ...first[1], signed: true });
  }
  return assigned;
}

function seedFor(db: Db, therapistId: number): void {
  const patients = db
    .prepare(
      `SELECT p.id FROM patients p WHERE p.therapist_id = ? AND p.status = 'active' AND p.is_sample = 0
         AND json_extract(p.fields, '$.client_type') = 'individual'
         AND EXISTS (SELECT 1 FROM patient_sessions s WHERE s.patient_id = p.id)
       ORDER BY p.id`,
    )
    .pluck()
    .all(therapistId) as number[];
  const today = clinicianToday(db, therapistId);
  const instant = (daysAgo: number) => `${addDays(today, -daysAgo)}T17:00:00.000Z`;
  const insertPlan = db.prepare(
    `INSERT INTO treatment_plans (patient_id, status, summary, start_date, end_date, review_due_date, last_reviewed_at, previous_plan_id, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const revise = db.prepare(
    'INSERT INTO treatment_plan_revisions (plan_id, revision_num, change_kind, change_detail, created_at) VALUES (?, ?, ?, ?, ?)',
  );
  const plans = assignPlans(db, patients);
  patients.forEach((patientId) => {
    const demo = plans.get(patientId);
    if (!demo) return;
    let revision = 0;
    let previous: number | null = null;
    if (demo.previousEndedDaysAgo !== undefined) {
      const started = demo.previousEndedDaysAgo + 90;
      previous = Number(
        insertPlan.run(
          patientId,
          'archived',
          'Initial plan: engagement and assessment.',
          addDays(today, -started),
          addDays(today, -demo.previousEndedDaysAgo),
          addDays(today, -demo.previousEndedDaysAgo),
          null,
          null,
          instant(started),
          instant(demo.previousEndedDaysAgo),
        ).lastInsertRowid,
      );
      insertGoal(
        db,
        planOf(db, therapistId, previous),
        {
          goal_text: 'Complete intake measures and agree on focus',
          target_metric: null,
          linked_assessment_type: null,
          interventions: ['Assessment'],
        },
        instant(started),
      );
      revise.run(previous, ++revision, 'created', 'Initial plan', instant(started));
    }
    const reviewed = demo.startedDaysAgo > 60 ? instant(Math.max(1, 90 - demo.reviewInDays)) : null;
    const planId = Number(
      insertPlan.run(
        patientId,
        'open',
        demo.summary,
        addDays(today, -demo.startedDaysAgo),
        null,
        addDays(today, demo.reviewInDays),
        reviewed,
        previous,
        instant(demo.startedDaysAgo),
        instant(demo.startedDaysAgo),
      ).lastInsertRowid,
    );
    revise.run(
      planId,
      ++revision,
      previous ? 'new_version' : 'created',
      previous ? `Version #${previous} archived` : demo.summary.slice(0, 120) || 'Empty plan',
      instant(demo.startedDaysAgo),
    );
    const plan = planOf(db, therapistId, planId);
    for (const goal of demo.goals) {
      const goalId = insertGoal(
        db,
        plan,
        {
          goal_text: goal.text,
          target_metric: goal.target,
          linked_assessment_type: goal.measure,
          interventions: goal.interventions,
        },
        instant(demo.startedDaysAgo),
      );
      if (goal.status && goal.status !== 'active') {
        db.prepare('UPDATE treatment_plan_goals SET status = ?, met_at = ? WHERE id = ?').run(
          goal.status,
          goal.status === 'met' ? instant(Math.floor(demo.startedDaysAgo / 3)) : null,
          goalId,
        );
        revise.run(
          planId,
          ++revision,
          'goal_status',
          `${goal.text.slice(0, 80)} → ${goal.status.replace('_', ' ')}`,
          instant(Math.floor(demo.startedDaysAgo / 3)),
        );
      }
    }
    if (reviewed) revise.run(planId, ++revision, 'reviewed', 'Progress reviewed with client', reviewed);
    if (demo.signed) {
      const signedAt = instant(Math.floor(demo.startedDaysAgo / 4));
      db.prepare(
        `UPDATE treatment_plans SET status = 'signed', signed_at = ?, signed_by_name = (SELECT first_name || ' ' || last_name FROM therapists WHERE id = ?),
           signature_png = ?, signed_sha256 = ? WHERE id = ?`,
      ).run(signedAt, therapistId, DEMO_SIGNATURE, sha256Hex(canonicalContent(db, plan)), planId);
      revise.run(planId, ++revision, 'signed', 'Signed with drawn signature', signedAt);
    }
  });
}

/** One template of the clinician's own, shared by link, so the library shows "Mine" beside the system's. */
function ownTemplate(db: Db, therapistId: number): void {
  const at = new Date().toISOString();
  db.prepare(
    `INSERT INTO treatment_plan_templates (therapist_id, name, description, presenting_concern, discipline, structure_type, structure_json, share_token, is_shared, apply_count, created_at, updated_at)
     VALUES (?, ?, ?, 'adjustment', NULL, 'three_phase', ?, ?, 1, 3, ?, ?)`,
  ).run(
    therapistId,
    'Life transitions: relocation and new roles',
    'My usual arc for clients adjusting to a move, a new job or a new baby.',
    JSON.stringify({
      phases: [
        {
          key: 'early',
          label: 'Early',
          description: 'Name the losses and the gains.',
          goals: [
            {
              text_placeholder: '[Client] will name three losses and three gains of the transition.',
              measure_placeholder: 'Written list reviewed in session',
              interventions: ['Values clarification', 'Timeline of the change'],
            },
          ],
        },
        {
          key: 'working',
          label: 'Working',
          description: 'Build routine and support.',
          goals: [
            {
              text_placeholder: '[Client] will keep a weekly routine with one social contact.',
              measure_placeholder: 'PHQ-9 below 10',
              interventions: ['Behavioral activation', 'Support mapping'],
            },
          ],
        },
        { key: 'closing', label: 'Closing', description: 'Plan for the next change.', goals: [] },
      ],
      required_sections: ['strengths', 'barriers'],
    }),
    randomBytes(18).toString('base64url'),
    at,
    at,
  );
}

/** Plans for the demo caseloads, after their measures so goal baselines have scores to read. */
export const planSeeder: Seeder = {
  name: 'treatment-plans',
  run(db: Db) {
    const ids = db
      .prepare('SELECT id FROM therapists WHERE email LIKE ? ORDER BY id')
      .pluck()
      .all(`%@${DEMO_DOMAIN}`) as number[];
    for (const id of ids) seedFor(db, id);
    const first = ids[0];
    if (first !== undefined) ownTemplate(db, first);
  },
};
