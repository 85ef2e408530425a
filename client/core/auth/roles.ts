import type { Therapist } from './types';

const lower = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');
const isBlank = (value: unknown) => value === null || value === undefined || (typeof value === 'string' && value.trim() === '');
/** Steps and counts the service may leave out or send as something else count as 0. */
const numberOr0 = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

const GROUP_PRACTICE_ROLES = new Set(['clinician', 'supervisor', 'owner']);

export const isTrainee = (t: Therapist | null): boolean => t?.credential_type === 'trainee';
export const isAssociate = (t: Therapist | null): boolean => t?.credential_type === 'associate';
export const isLicensed = (t: Therapist | null): boolean => t?.credential_type === 'licensed';

/** A pre-licensed clinician who works inside someone's group practice. */
export function isGroupPracticeClinician(t: Therapist | null): boolean {
  if (!t || !(isTrainee(t) || isAssociate(t))) return false;
  if (!GROUP_PRACTICE_ROLES.has(lower(t.practice_role))) return false;
  return t.group_practice_enabled === true || numberOr0(t.practice_member_count) > 1;
}

/** Trainees set up their own workspace unless a group practice already did it for them. */
export function traineeNeedsOnboarding(t: Therapist | null): boolean {
  return isTrainee(t) && !isGroupPracticeClinician(t) && isBlank(t?.onboarded_at) && numberOr0(t?.onboarding_step) < 6;
}

export function associateNeedsOnboarding(t: Therapist | null): boolean {
  return isAssociate(t) && isBlank(t?.associate_onboarded_at) && numberOr0(t?.associate_onboarding_step) < 5;
}

export function isStaffAccount(t: Therapist | null): boolean {
  return !!t && lower(t.account_type || 'clinician') === 'staff';
}

export function isGroupPractice(t: Therapist | null): boolean {
  if (!t) return false;
  const plan = lower(t.practice_plan_status);
  return numberOr0(t.practice_member_count) > 1 || (plan !== '' && plan !== 'solo');
}

/**
 * Whether the practice console is open to this clinician: an admin on the practice staff only
 * when group practice is switched on; anyone else when licensed and the practice's owner.
 */
export function mayUsePracticeConsole(therapist: Therapist | null): boolean {
  if (!therapist) return false;
  const role = lower(therapist.practice_role);
  if (isStaffAccount(therapist) && role === 'admin') {
    return therapist.group_practice_enabled === true;
  }
  return isLicensed(therapist) && role === 'owner';
}

/** Staff work only in the console; an owner is there while their stored mode says "admin". */
export function isPracticeConsoleActive(therapist: Therapist | null, mode: 'admin' | 'clinician'): boolean {
  return mayUsePracticeConsole(therapist) && (isStaffAccount(therapist) || mode === 'admin');
}

/** Where a clinician lands right after signing in. */
export function landingPath(therapist: Therapist | null): string {
  return mayUsePracticeConsole(therapist) ? '/practice-admin' : '/dashboard';
}
