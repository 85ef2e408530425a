import type { Db } from '../db.js';
import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Fields } from '../http.js';
import type { Seeder } from '../seed.js';
import { addSession } from '../sessions/store.js';
import { createPatient, type PatientRecord } from './store.js';

const FIRST = [
  'Maya',
  'Jordan',
  'Elena',
  'Marcus',
  'Priya',
  'Noah',
  'Aisha',
  'Daniel',
  'Sofia',
  'Kenji',
  'Grace',
  'Luis',
  'Hannah',
  'Tariq',
  'Olivia',
  'Ben',
  'Chloe',
  'Andre',
  'Zoe',
  'Ravi',
  'Leah',
  'Mateo',
  'Iris',
  'Caleb',
  'Nadia',
  'Owen',
  'Yara',
  'Felix',
];
const LAST = [
  'Brooks',
  'Kim',
  'Alvarez',
  'Washington',
  'Shah',
  'Fischer',
  'Okafor',
  'Levin',
  'Rossi',
  'Tanaka',
  'Murphy',
  'Herrera',
  'Cohen',
  'Aziz',
  'Bennett',
  'Novak',
  'Dubois',
  'Carter',
  'Lindqvist',
  'Iyer',
  'Friedman',
  'Silva',
  'Moreau',
  'Grant',
  'Haddad',
  'Price',
  'Mansour',
  'Weber',
];
const CONCERNS = [
  ['Generalized worry, trouble sleeping, tension headaches.', 'F41.1 Generalized anxiety disorder', 'F41.1'],
  [
    'Low mood after job loss, withdrawal from friends.',
    'F32.1 Major depressive disorder, single episode, moderate',
    'F32.1',
  ],
  ['Panic attacks on public transport.', 'F41.0 Panic disorder', 'F41.0'],
  ['Intrusive memories after a car accident; avoidance of driving.', 'F43.10 Post-traumatic stress disorder', 'F43.10'],
  [
    'Adjustment after relocation; tearfulness, irritability.',
    'F43.23 Adjustment disorder with mixed anxiety and depressed mood',
    'F43.23',
  ],
  ['Perfectionism and burnout at work.', '', ''],
  ['Grief after the death of a parent.', 'F43.21 Adjustment disorder with depressed mood', 'F43.21'],
  ['Social anxiety; avoids meetings and calls.', 'F40.10 Social anxiety disorder', 'F40.10'],
];
const RISK = [
  'None',
  'Low',
  'not assessed',
  'Passive suicidal ideation last month, no plan; safety plan in place.',
  'Elevated risk: recent self-harm (cutting), lives alone.',
  'Denies SI/HI; no safety concerns.',
  '',
];
const GENDERS = ['Female', 'Male', 'Non-binary', 'Female', 'Male', 'Prefer not to say'];
const MEASURES = [
  { type: 'phq9', score: 14, trend: 'down' },
  { type: 'gad7', score: 9, trend: 'up' },
  { type: 'pcl5', score: 38 },
  null,
  { type: 'who5', score: 52, trend: 'up' },
  null,
];
const FORMATS = ['SOAP', 'BIRP', 'DAP', 'SOAP', 'GIRP'];

function daysAgo(days: number): string {
  const date = new Date(Date.now() - days * 86_400_000);
  return date.toISOString().slice(0, 10);
}

function addHistory(
  db: Db,
  patientId: number,
  count: number,
  newestDaysAgo: number,
  signedUpTo: number,
  concern: string,
): void {
  for (let i = count - 1; i >= 0; i -= 1) {
    const intake = i === count - 1;
    addSession(db, patientId, {
      date: daysAgo(newestDaysAgo + i * 7),
      format: intake ? 'INTAKE' : (FORMATS[i % FORMATS.length] ?? 'SOAP'),
      signed: i >= count - signedUpTo,
      fields: {
        subjective: intake
          ? `Intake. Presenting: ${concern}`
          : 'Client reports a steadier week with two difficult evenings.',
        objective: 'Alert, oriented, engaged; affect congruent.',
        assessment: intake
          ? 'Symptoms consistent with the working diagnosis; good engagement.'
          : 'Gradual improvement; coping skills used more often.',
        plan: 'Continue weekly sessions; practise the breathing exercise daily.',
        generated_note_format: intake ? 'SOAP' : null,
        ai_feedback: i % 3 === 0 ? 'Themes: avoidance is decreasing; consider exposure hierarchy next.' : null,
        treatment_plan: i % 4 === 0 ? 'Goal 1: reduce worry to under an hour a day.' : null,
      },
    });
  }
}

interface CaseloadOptions {
  /** How many individual charts to make; units, an archived chart and a sample come on top. */
  individuals: number;
  offset: number;
}

/** A varied caseload: recent and stale clients, new ones, couples and families, archived, a sample. */
export function seedCaseload(db: Db, therapistId: number, { individuals, offset }: CaseloadOptions): void {
  for (let i = 0; i < individuals; i += 1) {
    const first = FIRST[(i + offset) % FIRST.length] ?? 'Alex';
    const last = LAST[(i * 3 + offset) % LAST.length] ?? 'Doe';
    const [concern = '', dx = '', icd = ''] = CONCERNS[i % CONCERNS.length] ?? [];
    const birthYear = 1960 + ((i * 7) % 45);
    const fields: Fields = {
      first_name: first,
      last_name: last,
      display_name: `${first} ${last}`,
      client_type: 'individual',
      case_type: 'individual',
      age: new Date().getUTCFullYear() - birthYear - 1,
      gender: GENDERS[i % GENDERS.length],
      date_of_birth:
        i % 4 === 3
          ? null
          : `${birthYear}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 27) + 1).padStart(2, '0')}`,
      email: i % 5 === 4 ? null : `${first}.${last}@example.test`.toLowerCase(),
      phone: i % 3 === 2 ? null : `(555) 01${String(i).padStart(2, '0')}-${String(1000 + i * 37).slice(0, 4)}`,
      sms_consent: i % 3 === 0 ? 1 : 0,
      preferred_contact_method: i % 3 === 0 ? 'sms' : 'ask',
      presenting_concerns: concern,
      diagnoses: dx,
      icd10_codes: icd,
      risk_screening: RISK[i % RISK.length],
      session_modality: i % 4 === 1 ? 'telehealth' : 'in-person',
      session_duration: 50,
      treatment_goals: 'Reduce worry and avoidance; improve sleep routine',
      insurance_payer_name: i % 2 === 0 ? 'Blue Harbor Health' : null,
      insurance_member_id: i % 2 === 0 ? `BHH${100200 + i}` : null,
    };
    const patient = createPatient(db, therapistId, fields, {
      extras: { latest_measure: MEASURES[i % MEASURES.length], open_forms_count: i % 5 === 1 ? 2 : 0 },
      createdAt: new Date(Date.now() - (200 - i) * 86_400_000).toISOString(),
    });
    // Every fifth client is new (no sessions); others were last seen from days to months ago.
    if (i % 5 === 2) continue;
    const newest = [2, 5, 9, 16, 45, 70, 3, 12][i % 8] ?? 7;
    addHistory(db, patient.id, 2 + (i % 6), newest, i % 4 === 0 ? 0 : 1 + (i % 3), concern);
  }

  const couple = createPatient(db, therapistId, {
    display_name: 'Sarah and Alex',
    client_type: 'couple',
    case_type: 'couple',
    members: JSON.stringify(['Sarah', 'Alex']),
    presenting_concerns: 'Communication breakdown after the birth of their first child.',
    diagnoses: 'Z63.0 Relationship distress with spouse',
    icd10_codes: 'Z63.0',
    risk_screening: 'None',
    session_modality: 'hybrid',
  });
  addHistory(db, couple.id, 4, 6, 2, 'Communication breakdown');
  const family = createPatient(db, therapistId, {
    display_name: 'The Garcias',
    client_type: 'family',
    case_type: 'family',
    members: JSON.stringify(['Rosa', 'Miguel', 'Lucia']),
    presenting_concerns: 'Conflict around a teenager’s school refusal.',
    risk_screening: 'not assessed',
    session_modality: 'in-person',
  });
  addHistory(db, family.id, 2, 40, 0, 'School refusal');
  createPatient(
    db,
    therapistId,
    {
      display_name: 'Robin Hale',
      first_name: 'Robin',
      last_name: 'Hale',
      presenting_concerns: 'Completed treatment for insomnia.',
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
    },
    { status: 'archived' },
  );
  addHistory(db, archivedWithNotes.id, 3, 120, 3, 'Care transfer');
  createSampleCase(db, therapistId);
}

export function createSampleCase(db: Db, therapistId: number): PatientRecord {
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
      risk_screening: 'Low',
      session_modality: 'telehealth',
    },
    { clientId: `DEMO-${String(sampleCount).padStart(3, '0')}`, isSample: true },
  );
  addHistory(db, patient.id, 3, 4, 0, 'Work stress');
  return patient;
}

const CASELOADS: Record<string, CaseloadOptions> = {
  [`licensed@${DEMO_DOMAIN}`]: { individuals: 28, offset: 0 },
  [`associate@${DEMO_DOMAIN}`]: { individuals: 10, offset: 5 },
  [`trainee@${DEMO_DOMAIN}`]: { individuals: 8, offset: 11 },
  [`owner@${DEMO_DOMAIN}`]: { individuals: 6, offset: 17 },
};

/** The licensed clinician's charts come first, so their ids start at 1 (demo alerts rely on it). */
export const caseloadSeeder: Seeder = {
  name: 'caseload',
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    for (const [email, options] of Object.entries(CASELOADS)) {
      const therapistId = idOf.get(email) as number | undefined;
      if (therapistId !== undefined) seedCaseload(db, therapistId, options);
    }
  },
};
