import { createHash, randomBytes } from 'node:crypto';
import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { badRequest, dateField, type Fields, integerField, notFound, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { FOCUS_PAGES, wizardRow } from './homes.js';

/**
 * The two setup wizards. Their answers live here; the only clinician-record columns touched are
 * the onboarding markers the route guards read ("onboarding_step", "onboarded_at" and their
 * associate twins), which exist on that record for this purpose alone.
 */

export type Wizard = 'trainee' | 'associate';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const PRACTICE_SETTINGS = [
  'Agency or community clinic',
  'Group practice',
  'Private practice under supervision',
  'School-based',
  'Other',
];

interface Stored {
  step: number;
  skipped: number[];
  data: Fields;
  completed: boolean;
}

function load(db: Db, therapistId: number, wizard: Wizard): Stored {
  const row = wizardRow(db, therapistId, wizard);
  const marker = db
    .prepare(
      wizard === 'trainee'
        ? 'SELECT onboarding_step AS step, onboarded_at AS done FROM therapists WHERE id = ?'
        : 'SELECT associate_onboarding_step AS step, associate_onboarded_at AS done FROM therapists WHERE id = ?',
    )
    .get(therapistId) as { step: number; done: string | null };
  if (!row) return { step: 0, skipped: [], data: {}, completed: marker.done !== null };
  return {
    step: row.step,
    skipped: JSON.parse(row.skipped_steps) as number[],
    data: JSON.parse(row.data) as Fields,
    completed: row.completed_at !== null || marker.done !== null,
  };
}

function store(db: Db, therapistId: number, wizard: Wizard, state: Stored, completedAt: string | null = null): void {
  const now = new Date().toISOString();
  db.prepare(
    `INSERT INTO onboarding_wizards (therapist_id, wizard, step, skipped_steps, data, completed_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT (therapist_id, wizard) DO UPDATE SET step = excluded.step, skipped_steps = excluded.skipped_steps,
       data = excluded.data, completed_at = COALESCE(excluded.completed_at, completed_at), updated_at = excluded.updated_at`,
  ).run(therapistId, wizard, state.step, JSON.stringify(state.skipped), JSON.stringify(state.data), completedAt, now);
  if (wizard === 'trainee') {
    db.prepare('UPDATE therapists SET onboarding_step = ?, onboarded_at = COALESCE(?, onboarded_at) WHERE id = ?').run(
      completedAt ? 6 : Math.min(state.step, 5),
      completedAt,
      therapistId,
    );
  } else {
    db.prepare(
      'UPDATE therapists SET associate_onboarding_step = ?, associate_onboarded_at = COALESCE(?, associate_onboarded_at) WHERE id = ?',
    ).run(completedAt ? 5 : Math.min(state.step, 4), completedAt, therapistId);
  }
}

export function stepNumber(raw: string | undefined): number {
  if (!raw || !/^[1-5]$/.test(raw)) throw notFound('There is no such setup step.');
  return Number(raw);
}

export function traineeState(db: Db, therapistId: number): Fields {
  const state = load(db, therapistId, 'trainee');
  const me = db
    .prepare('SELECT school_email, discipline, practice_state FROM therapists WHERE id = ?')
    .get(therapistId) as {
    school_email: string | null;
    discipline: string | null;
    practice_state: string | null;
  };
  const data = state.data;
  return {
    step: state.step,
    skipped_steps: state.skipped,
    completed: state.completed,
    data: {
      school_email: data.school_email ?? me.school_email ?? null,
      school_email_verified: data.school_email_verified === true,
      training_program: data.training_program ?? null,
      expected_graduation_year: data.expected_graduation_year ?? null,
      discipline: data.discipline ?? me.discipline ?? null,
      practice_state: data.practice_state ?? me.practice_state ?? null,
      supervisors: Array.isArray(data.supervisors) ? data.supervisors : [],
    },
  };
}

const orNull = (value: string) => (value === '' ? null : value);

function emailOrNull(fields: Fields, key: string, label: string): string | null {
  const value = text(fields, key, { max: 254 });
  if (value === '') return null;
  if (!EMAIL.test(value)) throw badRequest(`${label} is not a valid email address.`);
  return value;
}

function supervisor(value: unknown, role: 'site' | 'school'): Fields {
  if (value === null || typeof value !== 'object' || Array.isArray(value))
    throw badRequest(`"${role}" must be an object.`);
  const fields = value as Fields;
  return {
    role,
    name: orNull(text(fields, 'name')),
    email: emailOrNull(
      fields,
      'email',
      role === 'site' ? "The site supervisor's email" : "The school supervisor's email",
    ),
    site_name: role === 'site' ? orNull(text(fields, 'site_name')) : null,
  };
}

/** One trainee step's answers, checked; each step owns its own fields. */
function traineeStepData(db: Db, therapistId: number, n: number, body: Fields, previous: Fields): Fields {
  switch (n) {
    case 1:
      if (body.acknowledged !== true) throw badRequest('Tick the acknowledgement to continue.');
      return { acknowledged: true };
    case 3: {
      const year = new Date().getFullYear();
      const email = emailOrNull(body, 'school_email', 'The school email');
      const verified =
        previous.school_email_verified === true &&
        typeof previous.school_email === 'string' &&
        email !== null &&
        previous.school_email.toLowerCase() === email.toLowerCase();
      return {
        discipline: orNull(text(body, 'discipline', { max: 100 })),
        practice_state: orNull(text(body, 'practice_state', { max: 64 })),
        school_email: email,
        school_email_verified: verified,
        training_program: orNull(text(body, 'training_program')),
        expected_graduation_year: integerField(body, 'expected_graduation_year', year - 1, year + 10),
      };
    }
    case 4: {
      const supervisors = [supervisor(body.site ?? {}, 'site')];
      if (body.school !== undefined && body.school !== null) supervisors.push(supervisor(body.school, 'school'));
      return { supervisors };
    }
    case 5: {
      if (body.created_patient_id !== undefined && body.created_patient_id !== null) {
        const id = Number(body.created_patient_id);
        if (!Number.isSafeInteger(id) || id <= 0) throw badRequest('"created_patient_id" must be a record id.');
        getPatient(db, therapistId, id);
        return { first_case_id: id };
      }
      return body.used_sample === true ? { used_sample: true } : {};
    }
    default:
      return {};
  }
}

export function saveTraineeStep(db: Db, therapistId: number, n: number, body: Fields): Fields {
  const state = load(db, therapistId, 'trainee');
  const changes = traineeStepData(db, therapistId, n, body, state.data);
  store(db, therapistId, 'trainee', {
    ...state,
    step: n,
    skipped: state.skipped.filter((s) => s !== n),
    data: { ...state.data, ...changes },
  });
  return traineeState(db, therapistId);
}

export function skipTraineeStep(db: Db, therapistId: number, n: number): Fields {
  const state = load(db, therapistId, 'trainee');
  store(db, therapistId, 'trainee', {
    ...state,
    step: n,
    skipped: [...new Set([...state.skipped, n])].sort((a, b) => a - b),
  });
  return traineeState(db, therapistId);
}

export function completeWizard(db: Db, therapistId: number, wizard: Wizard, data?: Fields): Fields {
  const state = load(db, therapistId, wizard);
  const merged = data ? { ...state.data, ...data } : state.data;
  store(db, therapistId, wizard, { ...state, data: merged }, new Date().toISOString());
  return { completed: true };
}

const digest = (token: string) => createHash('sha256').update(token).digest('hex');

/** A one-time verification token for a school address; only its digest is kept. */
export function startSchoolEmailCheck(db: Db, therapistId: number, body: Fields): { email: string; token: string } {
  const typed = emailOrNull(body, 'email', 'The school email');
  const email = typed ?? (traineeState(db, therapistId).data as Fields).school_email;
  if (typeof email !== 'string' || !email) throw badRequest('Enter your school email first.');
  const token = randomBytes(24).toString('base64url');
  db.prepare('INSERT INTO school_email_checks (token_hash, therapist_id, email, expires_at) VALUES (?, ?, ?, ?)').run(
    digest(token),
    therapistId,
    email,
    DateTime.utc().plus({ hours: 24 }).toISO(),
  );
  return { email, token };
}

export function confirmSchoolEmail(db: Db, token: string): string {
  const row = db
    .prepare('SELECT therapist_id, email, expires_at, used_at FROM school_email_checks WHERE token_hash = ?')
    .get(digest(token)) as
    { therapist_id: number; email: string; expires_at: string; used_at: string | null } | undefined;
  if (!row || row.used_at !== null || row.expires_at < (DateTime.utc().toISO() ?? ''))
    throw badRequest('This verification link is no longer valid. Send a new one from setup.');
  db.prepare('UPDATE school_email_checks SET used_at = ? WHERE token_hash = ?').run(
    new Date().toISOString(),
    digest(token),
  );
  const state = load(db, row.therapist_id, 'trainee');
  store(db, row.therapist_id, 'trainee', {
    ...state,
    data: { ...state.data, school_email: row.email, school_email_verified: true },
  });
  return row.email;
}

export function associateState(db: Db, therapistId: number): Fields {
  const state = load(db, therapistId, 'associate');
  return { step: state.step, completed: state.completed, data: state.data };
}

/** The associate wizard sends its whole form on every save; every field is checked each time. */
export function associateData(body: Fields): Fields {
  const setting = text(body, 'practice_setting');
  if (setting && !PRACTICE_SETTINGS.includes(setting)) throw badRequest('Choose a practice setting from the list.');
  const focus = body.dashboard_focus ?? [];
  if (!Array.isArray(focus) || !focus.every((f) => typeof f === 'string' && FOCUS_PAGES.includes(f)))
    throw badRequest('Choose dashboard priorities from the list.');
  return {
    practice_setting: orNull(setting),
    credential_number: orNull(text(body, 'credential_number', { max: 64 })),
    licensure_board: orNull(text(body, 'licensure_board')),
    supervisor_name: orNull(text(body, 'supervisor_name')),
    supervisor_license: orNull(text(body, 'supervisor_license', { max: 64 })),
    associate_registration_date: dateField(body, 'associate_registration_date'),
    licensure_target_date: dateField(body, 'licensure_target_date'),
    dashboard_focus: [...new Set(focus as string[])],
  };
}

export function saveAssociateStep(db: Db, therapistId: number, n: number, body: Fields): Fields {
  const state = load(db, therapistId, 'associate');
  store(db, therapistId, 'associate', { ...state, step: n, data: associateData(body) });
  return { step: n };
}
