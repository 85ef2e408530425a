import type { AiProvider, ChatMessage } from '../ai/provider.js';
import type { Db } from '../db.js';
import { ApiError, type Fields } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import { isLinkedMeasure, scoreSeries } from './progress.js';
import { currentPlan, SIGNED_LOCKED, type GoalRow, writablePlan } from './store.js';
import { normalizeStructure } from './structure.js';

/**
 * AI drafts for plans, goals and templates. Every one goes through the service's one AI
 * provider; without a model the answer is seeded from the chart itself and says so ("template"
 * or "fallback"), never dressed up as a model's reading.
 */

const str = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

interface DraftGoal {
  goal_text: string;
  target_metric: string | null;
  linked_assessment_type: string;
  interventions: string[];
}

const SYSTEM_PLAN =
  'You draft treatment plans for a licensed mental-health clinician to review. Answer with one JSON object: ' +
  '{"summary": string, "goals": [{"goal_text": string, "target_metric": string, "linked_assessment_type": "phq9"|"gad7"|"pcl5"|"", "interventions": [string]}]}. ' +
  'Two to four measurable goals. Use only facts given; do not invent history.';

function caseFacts(db: Db, patient: PatientRecord): Fields {
  const measures = (['phq9', 'gad7', 'pcl5'] as const).flatMap((m) => {
    const series = scoreSeries(db, patient.id, m);
    const latest = series[series.length - 1];
    return latest ? [{ measure: m, latest: latest.score, count: series.length }] : [];
  });
  return {
    presenting_concerns: str(patient.presenting_concerns),
    diagnoses: str(patient.diagnoses),
    treatment_goals: str(patient.treatment_goals),
    measures,
  };
}

/** The case record's own words turned into goals: what a draft is without a model. */
export function seededDraft(facts: Fields): { summary: string; goals: DraftGoal[] } {
  const concern = str(facts.presenting_concerns);
  const dx = str(facts.diagnoses);
  const measures = Array.isArray(facts.measures) ? (facts.measures as { measure: string; latest: number }[]) : [];
  const goals: DraftGoal[] = str(facts.treatment_goals)
    .split(/[;\n]+/)
    .map((g) => g.trim())
    .filter(Boolean)
    .slice(0, 4)
    .map((goal) => ({
      goal_text: goal.charAt(0).toUpperCase() + goal.slice(1),
      target_metric: null,
      linked_assessment_type: '',
      interventions: [],
    }));
  const targets: Record<string, string> = { phq9: 'PHQ-9 below 5', gad7: 'GAD-7 below 5', pcl5: 'PCL-5 below 33' };
  const names: Record<string, string> = { phq9: 'depressive', gad7: 'anxiety', pcl5: 'trauma-related' };
  for (const { measure } of measures.slice(0, 2)) {
    goals.push({
      goal_text: `Reduce ${names[measure] ?? ''} symptoms`.replace(/\s+/g, ' '),
      target_metric: targets[measure] ?? null,
      linked_assessment_type: measure,
      interventions: [],
    });
  }
  const summary = [concern && `Presenting concerns: ${concern}.`, dx && `Working diagnosis: ${dx}.`]
    .filter(Boolean)
    .join(' ');
  return { summary, goals };
}

function parsed(answer: string): Fields | null {
  try {
    const value: unknown = JSON.parse(answer.replace(/^```(?:json)?|```$/g, '').trim());
    return value && typeof value === 'object' ? (value as Fields) : null;
  } catch {
    return null;
  }
}

function checkedGoals(value: unknown): DraftGoal[] {
  return (Array.isArray(value) ? value : [])
    .filter((g): g is Fields => Boolean(g) && typeof g === 'object')
    .map((g) => ({
      goal_text: str(g.goal_text).slice(0, 1000),
      target_metric: str(g.target_metric).slice(0, 300) || null,
      linked_assessment_type: isLinkedMeasure(g.linked_assessment_type) ? g.linked_assessment_type : '',
      interventions: (Array.isArray(g.interventions) ? g.interventions : []).map(str).filter(Boolean).slice(0, 10),
    }))
    .filter((g) => g.goal_text)
    .slice(0, 8);
}

export async function draftPlan(ai: AiProvider, db: Db, therapistId: number, patientId: number): Promise<Fields> {
  const patient = getPatient(db, therapistId, patientId);
  // A draft is only ever applied to an open plan; drafting over a signed one would invite an edit that cannot land.
  if (currentPlan(db, patientId)?.status === 'signed') throw new ApiError(423, SIGNED_LOCKED);
  const facts = caseFacts(db, patient);
  const seeded = seededDraft(facts);
  if (ai.kind === 'composer') return { ...seeded, source: 'template' };
  const messages: ChatMessage[] = [
    { role: 'system', content: SYSTEM_PLAN },
    { role: 'user', content: JSON.stringify(facts) },
  ];
  const answer = parsed(await ai.complete(messages, { json: true, maxTokens: 900, temperature: 0.3 }));
  const goals = checkedGoals(answer?.goals);
  if (!answer || goals.length === 0) return { ...seeded, source: 'template' };
  return { summary: str(answer.summary).slice(0, 4000) || seeded.summary, goals, source: 'ai' };
}

export async function fillGoal(
  ai: AiProvider,
  db: Db,
  therapistId: number,
  planId: number,
  goalId: number,
): Promise<Fields> {
  const plan = writablePlan(db, therapistId, planId);
  const goal = db.prepare('SELECT * FROM treatment_plan_goals WHERE id = ? AND plan_id = ?').get(goalId, plan.id) as
    GoalRow | undefined;
  if (!goal) throw new ApiError(404, 'Goal not found.');
  const patient = getPatient(db, therapistId, plan.patient_id);
  const facts = caseFacts(db, patient);
  const offline = {
    goal_text: goal.goal_text,
    target_metric: goal.target_metric ?? '',
    source: 'fallback',
    hint: 'No AI model is available, so the goal is shown as written. Edit it by hand.',
  };
  if (ai.kind === 'composer') return offline;
  const answer = parsed(
    await ai.complete(
      [
        {
          role: 'system',
          content:
            'Rewrite one treatment-plan goal so it is specific and measurable for this client. Answer with JSON {"goal_text": string, "target_metric": string, "hint": string}.',
        },
        { role: 'user', content: JSON.stringify({ goal: goal.goal_text, target: goal.target_metric, ...facts }) },
      ],
      { json: true, maxTokens: 400, temperature: 0.3 },
    ),
  );
  const text = str(answer?.goal_text).slice(0, 1000);
  if (!text) return offline;
  return {
    goal_text: text,
    target_metric: str(answer?.target_metric).slice(0, 300),
    source: 'ai',
    hint: str(answer?.hint).slice(0, 400),
  };
}

const CONCERN_WORDS: Record<string, string> = {
  bereavement: 'grief',
  mdd: 'depressive symptoms',
  gad: 'worry and anxiety',
  ptsd: 'trauma-related symptoms',
  adjustment: 'adjustment stress',
  sud: 'substance use',
  couples_communication: 'relationship conflict',
  child_behavioral: 'behavioral outbursts',
};

/** Without a model, the builder's own three-phase scaffold with the concern written in. */
export function scaffoldFor(concern: string, notes: string): Fields {
  const symptom = CONCERN_WORDS[concern] ?? concern.replace(/_/g, ' ');
  return {
    phases: [
      {
        key: 'early',
        label: 'Early',
        description: 'Stabilize and set focus.',
        goals: [
          {
            text_placeholder: `[Client] will [change] to reduce ${symptom}.`,
            measure_placeholder: 'Able to sustain [behavior] for [duration].',
            interventions: ['Psychoeducation', 'Skill practice in session'],
          },
        ],
      },
      {
        key: 'working',
        label: 'Working',
        description: notes ? notes.slice(0, 400) : 'Build change processes.',
        goals: [],
      },
      { key: 'closing', label: 'Closing', description: 'Maintain gains and plan next steps.', goals: [] },
    ],
    required_sections: [],
  };
}

export async function generateTemplate(ai: AiProvider, body: Fields): Promise<Fields> {
  const concern = str(body.presenting_concern).toLowerCase().replace(/\s+/g, '_').slice(0, 60);
  if (!concern) throw new ApiError(400, 'Choose a presenting concern first.');
  const discipline = str(body.discipline).slice(0, 20) || null;
  const structureType = ['three_phase', 'six_session', 'custom'].includes(str(body.structure_type))
    ? str(body.structure_type)
    : 'three_phase';
  const notes = str(body.notes).slice(0, 2000);
  const label = concern.replace(/_/g, ' ');
  const fallback = {
    draft: {
      name: `${label.charAt(0).toUpperCase()}${label.slice(1)} plan`,
      description: notes.slice(0, 300),
      presenting_concern: concern,
      discipline,
      structure_type: structureType,
      structure_json: normalizeStructure(scaffoldFor(concern, notes)),
    },
    source: 'fallback',
  };
  if (ai.kind === 'composer') return fallback;
  const answer = parsed(
    await ai.complete(
      [
        {
          role: 'system',
          content:
            'Draft a treatment plan template. Answer with JSON {"name": string, "description": string, "phases": [{"key": string, "label": string, "description": string, "goals": [{"text_placeholder": string, "measure_placeholder": string, "interventions": [string]}]}]}. Use bracketed placeholders such as [Client].',
        },
        {
          role: 'user',
          content: JSON.stringify({ presenting_concern: label, discipline, structure_type: structureType, notes }),
        },
      ],
      { json: true, maxTokens: 1200, temperature: 0.4 },
    ),
  );
  const structure = normalizeStructure({ phases: answer?.phases, required_sections: [] });
  if (!answer || structure.phases.length === 0) return fallback;
  return {
    draft: {
      name: str(answer.name).slice(0, 200) || fallback.draft.name,
      description: str(answer.description).slice(0, 2000),
      presenting_concern: concern,
      discipline,
      structure_type: structureType,
      structure_json: structure,
    },
    source: 'ai',
  };
}
