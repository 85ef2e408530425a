import type { Therapist } from './types';

const lower = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

/**
 * Whether the practice console is open to this clinician: an admin on the practice staff only
 * when group practice is switched on; anyone else when licensed and the practice's owner.
 */
export function mayUsePracticeConsole(therapist: Therapist | null): boolean {
  if (!therapist) return false;
  const role = lower(therapist.practice_role);
  if (lower(therapist.account_type || 'clinician') === 'staff' && role === 'admin') {
    return therapist.group_practice_enabled === true;
  }
  return therapist.credential_type === 'licensed' && role === 'owner';
}

/** Where a clinician lands right after signing in. */
export function landingPath(therapist: Therapist | null): string {
  return mayUsePracticeConsole(therapist) ? '/practice-admin' : '/dashboard';
}
