import { administer } from '../assessments/store.js';
import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import {
  advanceWorkflow,
  createSafetyPlan,
  recordLevel,
  resolveWorkflow,
  reviewSafetyPlan,
  saveEmergencyResources,
  saveNssi,
  saveSafeT,
  startWorkflow,
} from './store.js';

const ago = (days: number, hour = 16) => {
  const date = new Date(Date.now() - days * 86_400_000);
  date.setUTCHours(hour, 0, 0, 0);
  return date.toISOString();
};

const screen = (type: 'cssrs' | 'asq', yes: number[], count: number) =>
  Array.from({ length: count }, (_v, i) => ({ questionId: `${type}_${i + 1}`, value: yes.includes(i + 1) ? 1 : 0 }));

const no = {
  wish_to_be_dead: 'no',
  current_thoughts: 'no',
  thoughts_with_method: 'no',
  intent_without_plan: 'no',
  intent_with_plan: 'no',
};

/**
 * One caseload's risk picture: every level, a client screened but not yet triaged, a screen above
 * the recorded level, self-injury with and without suicidal intent, plans in both languages, an
 * open and a resolved crisis workflow.
 */
export function seedRisk(db: Db, therapistId: number): void {
  const ids = db
    .prepare(
      `SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0
         AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id LIMIT 7`,
    )
    .pluck()
    .all(therapistId) as number[];
  const [high, moderate, low, untriaged, rising, selfInjury, resolved] = ids;

  if (high !== undefined) {
    recordLevel(
      db,
      therapistId,
      high,
      { level: 'moderate', rationale: 'Ideation with a method after a job loss; no intent or plan.' },
      ago(24),
    );
    saveSafeT(
      db,
      therapistId,
      {
        patient_id: high,
        content: {
          ideation: {
            ...no,
            wish_to_be_dead: 'yes',
            current_thoughts: 'yes',
            thoughts_with_method: 'yes',
            intent_without_plan: 'yes',
          },
          behavior_lifetime: 'yes',
          behavior_past_3mo: 'no',
          activating_events: { recent_losses: true, isolation: true },
          clinical_status: { hopelessness: true, major_depressive: true, insomnia: true },
          lethal_means_access: 'yes',
          lethal_means_note: 'Medication stockpile at home; partner agreed to hold it.',
          protective_internal: { reasons_for_living: true },
          protective_external: { responsibility_family: true },
          intensity: { frequency: 4, duration: 3, controllability: 3, deterrents: 2, reasons: 4 },
        },
        clinical_note: 'Intent without a specific plan endorsed; attempt by overdose four years ago.',
      },
      ago(3),
    );
    const plan = createSafetyPlan(
      db,
      therapistId,
      {
        patient_id: high,
        language: 'en',
        is_minor: false,
        content: {
          feelings: { hopeless: true, overwhelmed: true, tired: true },
          thoughts: 'Everyone would be better off without me.',
          triggers: 'Calls from the bank; Sunday evenings alone.',
          worst_time: 'Late evening',
          reasons_for_living: 'My daughter; my dog Pepper.',
          future_plans: 'Finish the certificate course in spring.',
          coping_strategies: { deep_breathing: true, be_active: true, music: true },
          contacts: {
            family1: { name: 'Dana (sister)', phone: '555-0142' },
            counselor: { name: 'Dr. Lee', phone: '555-0100' },
          },
          means_to_secure: { medications: true, sharp_objects: true },
          other_safety_steps: 'Partner keeps the medication in a lockbox.',
          agreement_ack: true,
        },
      },
      ago(3, 17),
    );
    reviewSafetyPlan(db, therapistId, Number(plan.id), ago(3, 18));
    saveEmergencyResources(
      db,
      therapistId,
      high,
      {
        residence_state: 'OR',
        resources: {
          crisis_line: 'County crisis line 503-555-0188',
          mobile_crisis_team: 'Mobile crisis 503-555-0199 (24/7)',
          nearest_er: 'Providence St. Vincent, 9205 SW Barnes Rd',
          local_contact: 'Dana (sister), 555-0142',
        },
      },
      ago(40),
    );
    const workflow = startWorkflow(db, therapistId, { patient_id: high, trigger_source: 'session_note' }, ago(3, 15));
    advanceWorkflow(
      db,
      therapistId,
      Number((workflow.workflow as { id: number }).id),
      { stage: 'severity' },
      ago(3, 16),
    );
  }
  if (moderate !== undefined) {
    recordLevel(
      db,
      therapistId,
      moderate,
      { level: 'moderate', rationale: 'Attempt more than three months ago; current passive ideation.' },
      ago(11),
    );
    saveNssi(
      db,
      therapistId,
      {
        patient_id: moderate,
        content: {
          forms: { bite: true, bang_self: true },
          total_occasions: '4_5',
          last_time: '1w_1m',
          likelihood_again: 'not_sure',
          functions: { relieve_stress: 4, frustration: 3, self_punishment: 3, practice_suicide: 1, attempt_suicide: 1 },
          locations: { arms: true, hands: true },
        },
        clinical_note: 'Hitting and biting during conflict at home.',
      },
      ago(11),
    );
    createSafetyPlan(
      db,
      therapistId,
      {
        patient_id: moderate,
        language: 'es',
        is_minor: false,
        content: {
          feelings: { sad: true, lonely: true },
          reasons_for_living: 'Mis hijos y mi mamá.',
          coping_strategies: { call_friends: true, read: true },
          contacts: { friend1: { name: 'Lucía', phone: '555-0178' } },
          means_to_secure: { alcohol_drugs: true },
        },
      },
      ago(11, 17),
    );
  }
  if (low !== undefined) {
    recordLevel(
      db,
      therapistId,
      low,
      { level: 'low', rationale: 'No ideation reported; strong supports and engaged in work.' },
      ago(30),
    );
  }
  if (untriaged !== undefined) {
    administer(db, therapistId, {
      patientId: untriaged,
      templateType: 'cssrs',
      responses: screen('cssrs', [1, 2, 3], 6),
      administeredAt: ago(2),
    });
  }
  if (rising !== undefined) {
    recordLevel(
      db,
      therapistId,
      rising,
      { level: 'low', rationale: 'Passive wish to be dead last winter, none since.' },
      ago(60),
    );
    administer(db, therapistId, {
      patientId: rising,
      templateType: 'asq',
      responses: screen('asq', [1, 3, 5], 5),
      administeredAt: ago(1),
    });
  }
  if (selfInjury !== undefined) {
    recordLevel(
      db,
      therapistId,
      selfInjury,
      { level: 'high', rationale: 'Cutting with suicidal intent within the past month.' },
      ago(6),
    );
    saveNssi(
      db,
      therapistId,
      {
        patient_id: selfInjury,
        content: {
          forms: { cut: true, burn: true, prevent_healing: true },
          total_occasions: '21_50',
          last_time: 'lt_1w',
          likelihood_again: 'very_likely',
          functions: { cope_feelings: 4, self_hatred: 4, attempt_suicide: 3 },
          suicide_primary: 'unsure',
          locations: { wrists: true, thighs: true },
        },
        clinical_note: 'Agreed to a medical check of the wounds.',
      },
      ago(6),
    );
  }
  if (resolved !== undefined) {
    recordLevel(
      db,
      therapistId,
      resolved,
      { level: 'moderate', rationale: 'Ideation with method after a breakup.' },
      ago(75),
    );
    recordLevel(
      db,
      therapistId,
      resolved,
      { level: 'low', rationale: 'Ideation resolved; plan reviewed, strong supports.' },
      ago(20),
    );
    const workflow = startWorkflow(db, therapistId, { patient_id: resolved }, ago(75));
    const id = Number((workflow.workflow as { id: number }).id);
    const preLicensed =
      (db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(therapistId) as string) !==
      'licensed';
    for (const stage of ['severity', 'safety_plan'] as const) advanceWorkflow(db, therapistId, id, { stage }, ago(75));
    if (preLicensed) {
      advanceWorkflow(db, therapistId, id, { stage: 'supervisor_review' }, ago(75));
      advanceWorkflow(
        db,
        therapistId,
        id,
        { stage: 'follow_up', supervisor_reviewed: true, reviewer: 'Dr. Maya Brooks' },
        ago(74),
      );
    } else {
      advanceWorkflow(db, therapistId, id, { stage: 'follow_up' }, ago(75));
    }
    advanceWorkflow(db, therapistId, id, { create_follow_up: true }, ago(74));
    resolveWorkflow(db, therapistId, id, ago(72));
  }
}

/** Risk records for the demo caseloads (after the caseload and measures). */
export const riskSeeder: Seeder = {
  name: 'risk-records',
  run(db: Db) {
    const ids = db
      .prepare('SELECT id FROM therapists WHERE email LIKE ? ORDER BY id')
      .pluck()
      .all(`%@${DEMO_DOMAIN}`) as number[];
    for (const id of ids) seedRisk(db, id);
  },
};
