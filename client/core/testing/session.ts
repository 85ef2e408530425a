// Test helpers: who is signed in, as the fake service answers it, and records to answer with.
import type { Therapist } from '../auth/types';
import { empty, installFakeService, json } from './fakeService';

const done = { onboarded_at: '2026-01-01', associate_onboarded_at: '2026-01-01' };

/** The clinicians tests sign in as, one per role rule worth telling apart. */
export const THERAPISTS = {
  licensed: { id: 1, email: 'l@x', full_name: 'Lena Ortiz', credential_type: 'licensed', ...done },
  associate: { id: 2, email: 'a@x', full_name: 'Amir Haddad', credential_type: 'associate', ...done },
  trainee: { id: 3, email: 't@x', full_name: 'Tess Nguyen', credential_type: 'trainee', ...done },
  owner: { id: 4, email: 'o@x', full_name: 'Omar Reyes', credential_type: 'licensed', practice_role: 'owner', ...done },
  staffNoGroup: {
    id: 5,
    email: 's@x',
    credential_type: 'licensed',
    account_type: 'staff',
    practice_role: 'admin',
    group_practice_enabled: false,
  },
  newAssociate: { id: 6, email: 'na@x', credential_type: 'associate', associate_onboarding_step: 1 },
} satisfies Record<string, Therapist>;

export type Role = keyof typeof THERAPISTS;

/** A clinician record: the licensed one unless told otherwise. */
export function therapist(overrides: Partial<Therapist> = {}): Therapist {
  return { ...THERAPISTS.licensed, ...overrides };
}

type Script = Parameters<typeof installFakeService>[0];

/**
 * The service as a session sees it: signed in as `role` (a role name or a record), or signed out
 * (null), with no administrator or portal session; `more` adds or overrides answers.
 */
export function signedInAs(role: Role | Therapist | null, more: Script = {}) {
  return installFakeService({ ...sessionScript(role), ...more });
}

/** The answers of `signedInAs`, for tests that build their script in steps. */
export function sessionScript(role: Role | Therapist | null): Script {
  const record = typeof role === 'string' ? THERAPISTS[role] : role;
  return {
    'GET /auth/me': record ? json(record) : empty(401),
    'POST /auth/refresh': empty(401),
    'GET /auth/admin-me': empty(401),
    'GET /client-auth/me': empty(401),
    'POST /client-auth/refresh': empty(401),
    'GET /legal/current': json({ documents: [], needs: [] }),
    'GET /patients/alerts': json({ alerts: [] }),
  };
}
