import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import {
  between,
  birthDate,
  CONCERNS,
  type Concern,
  daysAgo,
  drawIndividual,
  generator,
  pick,
  type Random,
} from '../patients/seed.js';
import { createPatient, getPatient, type PatientRecord } from '../patients/store.js';
import type { Seeder } from '../seed.js';
import { addSession } from '../sessions/store.js';

// The demo caseloads: charts drawn from the patients area's pools, each with its notes.

const FORMATS = ['SOAP', 'BIRP', 'DAP', 'SOAP', 'GIRP'];

// Where each session sits in the course of care, oldest first after the intake, so a client's notes
// read as weeks of one story rather than the same sentence again.
const COURSE = [
  'Settling into the work; reviewed what helped since intake.',
  'Practised the agreed skill on two days between sessions.',
  'Harder week after a stressful event; fewer practice days.',
  'Back on track and tried the next step of the plan.',
  'Noticed the pattern early this week and named it.',
  'Reviewed progress against the goals together.',
  'Planned for a difficult week ahead.',
  'Used the skill without prompting on most days.',
];

export function addHistory(
  db: Db,
  random: Random,
  patientId: number,
  count: number,
  newestDaysAgo: number,
  unsigned: number,
  concern: Concern,
): void {
  const gap = random() < 0.3 ? 14 : 7;
  for (let i = count - 1; i >= 0; i -= 1) {
    const intake = i === count - 1;
    const note = pick(random, concern.weeks);
    addSession(db, patientId, {
      date: daysAgo(newestDaysAgo + i * gap + (i > 0 && random() < 0.2 ? 1 : 0)),
      format: intake ? 'INTAKE' : (FORMATS[(patientId + i) % FORMATS.length] ?? 'SOAP'),
      signed: i >= unsigned,
      fields: {
        subjective: intake
          ? `Intake. Presenting: ${concern.concern}`
          : `${COURSE[(count - 2 - i) % COURSE.length]} ${note}`,
        objective: pick(random, [
          'Alert, oriented, engaged; affect congruent.',
          'Arrived on time; tired but engaged.',
          'Animated, good eye contact; affect brighter.',
          'Quiet at first, opened up mid-session.',
        ]),
        assessment: intake
          ? 'Symptoms consistent with the working diagnosis; good engagement.'
          : pick(random, [
              'Gradual improvement; coping skills used more often.',
              'Mixed week; setback after a stressful event, skills partly used.',
              'Steady; motivation good.',
            ]),
        plan: pick(random, [
          'Continue weekly sessions; practise the breathing exercise daily.',
          'Review the thought record next session.',
          'Graded exposure: next step agreed.',
          'Check in on sleep diary; continue behavioural activation.',
        ]),
        generated_note_format: intake ? 'SOAP' : null,
        ai_feedback: i % 3 === 0 ? 'Themes: avoidance is decreasing; consider the next step of the plan.' : null,
        treatment_plan: i % 4 === 0 ? `Goals: ${concern.goals}.` : null,
      },
    });
  }
}

interface Unit {
  name: string;
  kind: 'couple' | 'family';
  members: [string, number, string][];
  concern: string;
  dx: string;
  icd: string;
  risk: string;
  sessions: [number, number];
}

interface CaseloadOptions {
  /** How many individual charts to make; units, archived charts and a sample come on top. */
  individuals: number;
  /** Ages of the clients this clinician sees. */
  ages: [number, number];
  units: Unit[];
}

const SARAH_AND_ALEX: Unit = {
  name: 'Sarah and Alex',
  kind: 'couple',
  members: [
    ['Sarah', 34, 'partner'],
    ['Alex', 36, 'partner'],
  ],
  concern: 'Communication breakdown after the birth of their first child.',
  dx: 'Z63.0 Relationship distress with spouse',
  icd: 'Z63.0',
  risk: 'Denies IPV; no safety concerns for either partner.',
  sessions: [4, 6],
};
const GARCIAS: Unit = {
  name: 'The Garcias',
  kind: 'family',
  members: [
    ['Rosa', 44, 'family_member'],
    ['Miguel', 46, 'family_member'],
    ['Lucia', 15, 'family_member'],
  ],
  concern: 'Conflict around a teenager’s school refusal.',
  dx: '',
  icd: '',
  // Never screened: the chart must say so rather than show a safe level.
  risk: '',
  sessions: [2, 40],
};

/** A varied caseload: recent and stale clients, new ones, couples and families, archived, a sample. */
export function seedCaseload(db: Db, therapistId: number, seed: string, options: CaseloadOptions): void {
  const random = generator(seed);
  const used = new Set<string>();
  for (let i = 0; i < options.individuals; i += 1) {
    const { fields, concern } = drawIndividual(random, options.ages, used);
    // About one in six is new (intake still to come); others were last seen days to months ago.
    const isNew = random() < 0.17;
    const count = isNew ? 0 : between(random, 2, 8);
    const patient = createPatient(db, therapistId, fields, {
      extras: {
        open_forms_count: random() < 0.2 ? between(random, 1, 3) : 0,
      },
      createdAt: new Date(Date.now() - (count * 9 + between(random, 3, 30)) * 86_400_000).toISOString(),
    });
    if (isNew) continue;
    const newest = pick(random, [1, 2, 3, 5, 6, 8, 9, 13, 16, 21, 34, 45, 70]);
    const unsigned = random() < 0.35 ? between(random, 1, 2) : 0;
    addHistory(db, random, patient.id, count, newest, Math.min(unsigned, count), concern);
  }

  for (const unit of options.units) {
    const created = createPatient(db, therapistId, {
      display_name: unit.name,
      client_type: unit.kind,
      case_type: unit.kind,
      members: JSON.stringify(unit.members.map(([name]) => name)),
      presenting_concerns: unit.concern,
      diagnoses: unit.dx || null,
      icd10_codes: unit.icd || null,
      risk_screening: unit.risk,
      session_modality: unit.kind === 'couple' ? 'hybrid' : 'in-person',
    });
    // Each member has a linked chart of their own, as the unit-case call makes them.
    for (const [name, age, relationship] of unit.members) {
      createPatient(db, therapistId, {
        display_name: name,
        client_type: 'individual',
        case_type: 'individual',
        linked_unit_id: created.id,
        relationship_type: relationship,
        date_of_birth: birthDate(random, age),
      });
    }
    const concern: Concern = {
      ...CONCERNS[4]!,
      concern: unit.concern,
      weeks: [
        'Practised the speaker-listener exercise twice.',
        'A calmer week; one argument repaired the same evening.',
      ],
    };
    addHistory(db, random, created.id, unit.sessions[0], unit.sessions[1], 0, concern);
  }
  createPatient(
    db,
    therapistId,
    {
      display_name: 'Robin Hale',
      first_name: 'Robin',
      last_name: 'Hale',
      presenting_concerns: 'Completed treatment for insomnia.',
      risk_screening: 'Denies SI/HI.',
    },
    { status: 'archived' },
  );
  const archivedWithNotes = createPatient(
    db,
    therapistId,
    {
      display_name: 'Quinn Archer',
      first_name: 'Quinn',
      last_name: 'Archer',
      presenting_concerns: 'Moved out of state; care transferred.',
      risk_screening: 'Denies SI/HI.',
    },
    { status: 'archived' },
  );
  addHistory(db, random, archivedWithNotes.id, 3, 120, 0, CONCERNS[0]!);
  createSampleCase(db, therapistId);
}

/**
 * The sample case: one per clinician. A clinician who already has one gets it back, unless they ask
 * for another.
 */
export function createSampleCase(db: Db, therapistId: number, another = false): PatientRecord {
  if (!another) {
    const existing = db
      .prepare(
        `SELECT id FROM patients WHERE therapist_id = ? AND is_sample = 1 AND status != 'archived' ORDER BY id LIMIT 1`,
      )
      .pluck()
      .get(therapistId) as number | undefined;
    if (existing !== undefined) return getPatient(db, therapistId, existing);
  }
  const taken = db
    .prepare(`SELECT COUNT(*) FROM patients WHERE therapist_id = ? AND client_id LIKE 'DEMO-%'`)
    .pluck()
    .get(therapistId) as number;
  const sampleCount = taken + 1;
  const patient = createPatient(
    db,
    therapistId,
    {
      display_name: 'Jamie Sample',
      first_name: 'Jamie',
      last_name: 'Sample',
      age: 29,
      gender: 'Non-binary',
      presenting_concerns: 'Sample case: work stress and difficulty sleeping.',
      diagnoses: 'F43.23 Adjustment disorder with mixed anxiety and depressed mood',
      icd10_codes: 'F43.23',
      risk_screening: 'Low: denies SI/HI; protective factors: partner, work.',
      session_modality: 'telehealth',
    },
    { clientId: `DEMO-${String(sampleCount).padStart(3, '0')}`, isSample: true },
  );
  addHistory(db, generator(`sample-${sampleCount}`), patient.id, 3, 4, 3, CONCERNS[4]!);
  return patient;
}

const CASELOADS: Record<string, CaseloadOptions> = {
  [`licensed@${DEMO_DOMAIN}`]: { individuals: 28, ages: [19, 78], units: [SARAH_AND_ALEX, GARCIAS] },
  // An associate in a college counselling placement: younger clients, one couple of their own.
  [`associate@${DEMO_DOMAIN}`]: {
    individuals: 12,
    ages: [18, 34],
    units: [
      {
        name: 'Dana and Chris',
        kind: 'couple',
        members: [
          ['Dana', 27, 'partner'],
          ['Chris', 29, 'partner'],
        ],
        concern: 'Deciding whether to move in together; recurring arguments about money.',
        dx: 'Z63.0 Relationship distress with spouse or intimate partner',
        icd: 'Z63.0',
        risk: 'Denies IPV; no safety concerns.',
        sessions: [3, 9],
      },
    ],
  },
  [`trainee@${DEMO_DOMAIN}`]: { individuals: 8, ages: [22, 60], units: [] },
  [`owner@${DEMO_DOMAIN}`]: { individuals: 6, ages: [30, 70], units: [] },
};

/** The licensed clinician's charts come first, so their ids start at 1 (demo alerts rely on it). */
export const caseloadSeeder: Seeder = {
  name: 'caseload',
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    for (const [email, options] of Object.entries(CASELOADS)) {
      const therapistId = idOf.get(email) as number | undefined;
      if (therapistId !== undefined) seedCaseload(db, therapistId, email, options);
    }
  },
};
