import { describe, expect, it } from 'vitest';
import { isPracticeConsoleActive, mayUsePracticeConsole, traineeNeedsOnboarding } from '../auth/roles';
import type { Therapist } from '../auth/types';
import { chooseDashboard, consoleLinkTarget, homeAddress, isConsoleExempt, modeForArrival } from './workspace.logic';

const done = { onboarded_at: '2026-01-01', associate_onboarded_at: '2026-01-01' };
const ROLES: Record<string, Therapist> = {
  licensed: { id: 1, email: 'l@x', credential_type: 'licensed', ...done },
  associate: { id: 2, email: 'a@x', credential_type: 'associate', ...done },
  trainee: { id: 3, email: 't@x', credential_type: 'trainee', ...done },
  owner: { id: 4, email: 'o@x', credential_type: 'licensed', practice_role: 'owner', ...done },
  staff: { id: 5, email: 's@x', credential_type: 'licensed', account_type: 'Staff', practice_role: 'admin', group_practice_enabled: true },
  newAssociate: { id: 6, email: 'na@x', credential_type: 'associate', associate_onboarding_step: 2 },
  newTrainee: { id: 7, email: 'nt@x', credential_type: 'trainee', onboarding_step: '9' },
};

const state = (role: string, mobile: boolean, mode: 'admin' | 'clinician' = 'clinician') => {
  const therapist = ROLES[role] as Therapist;
  return { therapist, consoleActive: isPracticeConsoleActive(therapist, mode), mobile };
};

describe('home address and dashboard chooser', () => {
  it.each([
    // role, mobile, mode, home, what "/dashboard" does
    ['licensed', false, 'clinician', '/dashboard', { page: 'LicensedDashboard' }],
    ['licensed', true, 'clinician', '/m', { redirect: '/m' }],
    ['associate', false, 'clinician', '/a/dashboard', { redirect: '/a/dashboard' }],
    ['associate', true, 'clinician', '/m', { redirect: '/m' }],
    ['trainee', false, 'clinician', '/t/dashboard', { redirect: '/t/dashboard' }],
    ['trainee', true, 'clinician', '/m', { redirect: '/m' }],
    ['owner', false, 'clinician', '/dashboard', { page: 'LicensedDashboard' }],
    ['owner', false, 'admin', '/practice-admin', { redirect: '/practice-admin' }],
    ['owner', true, 'admin', '/m/practice-admin', { redirect: '/practice-admin' }],
    // Staff work in the console whatever the stored mode says.
    ['staff', false, 'clinician', '/practice-admin', { redirect: '/practice-admin' }],
    ['staff', true, 'clinician', '/m/practice-admin', { redirect: '/practice-admin' }],
    ['newAssociate', false, 'clinician', '/a/dashboard', { redirect: '/a/welcome' }],
    ['newAssociate', true, 'clinician', '/m', { redirect: '/a/welcome' }],
    // A step that is not a number counts as 0.
    ['newTrainee', false, 'clinician', '/t/dashboard', { redirect: '/t/welcome' }],
  ] as const)('%s (mobile %s, mode %s): home %s', (role, mobile, mode, home, dashboard) => {
    expect(homeAddress(state(role, mobile, mode))).toBe(home);
    expect(chooseDashboard(state(role, mobile, mode))).toEqual(dashboard);
  });

  it('a clinician without a credential type gets the general dashboard', () => {
    expect(chooseDashboard({ therapist: { id: 9, email: 'x@x' }, consoleActive: false, mobile: false })).toEqual({ page: 'Dashboard' });
  });
});

describe('role rules at their edges', () => {
  it.each<[string, Partial<Therapist>, boolean]>([
    ['staff admin with group practice on', { account_type: 'staff', practice_role: 'ADMIN', group_practice_enabled: true }, true],
    ['staff admin without group practice', { account_type: 'staff', practice_role: 'admin', group_practice_enabled: false }, false],
    ['licensed owner', { credential_type: 'licensed', practice_role: ' Owner ' }, true],
    ['associate owner', { credential_type: 'associate', practice_role: 'owner' }, false],
    ['licensed admin who is not staff', { credential_type: 'licensed', practice_role: 'admin' }, false],
  ])('console for %s: %s', (_name, fields, expected) => {
    expect(mayUsePracticeConsole({ id: 1, email: 'x@x', ...fields })).toBe(expected);
  });

  it('a trainee in a group practice skips onboarding; one on their own does not', () => {
    const trainee: Therapist = { id: 1, email: 't@x', credential_type: 'trainee', onboarding_step: 5 };
    expect(traineeNeedsOnboarding(trainee)).toBe(true);
    expect(traineeNeedsOnboarding({ ...trainee, practice_role: 'Supervisor', practice_member_count: 3 })).toBe(false);
    expect(traineeNeedsOnboarding({ ...trainee, practice_role: 'clinician', practice_member_count: 1 })).toBe(true);
    expect(traineeNeedsOnboarding({ ...trainee, onboarding_step: 6 })).toBe(false);
  });
});

describe('console exemptions and path map', () => {
  it.each([
    ['/settings', true],
    ['/settings/profile', true],
    ['/m/settings', true],
    ['/settingsx', false],
    ['/tasks/12', true],
    ['/m/tasks/12', true],
    ['/tasks', false],
    ['/practice/join/abc', true],
    ['/patients', false],
  ])('%s exempt: %s', (path, exempt) => {
    expect(isConsoleExempt(path)).toBe(exempt);
  });

  it.each([
    ['/patients', '/practice-admin/clients', false],
    ['/m/schedule?day=2026-03-01#now', '/m/practice-admin/schedule?day=2026-03-01#now', false],
    ['/claims?tab=denials', '/practice-admin/claims?tab=denials', false],
    ['/pdf-forms', '/practice-admin/pdf-forms', false],
    ['/practice-admin/team', '/practice-admin/team', false],
    ['/settings', '/settings', false],
    // No counterpart in the console: followed as it is, and the console is left.
    ['/patients/12?tab=plan', '/patients/12?tab=plan', true],
    ['/outcomes', '/outcomes', true],
  ])('%s → %s (leaves console: %s)', (path, target, leaves) => {
    expect(consoleLinkTarget(path)).toEqual({ path: target, leaveConsole: leaves });
  });
});

describe('the console mode an owner arrives in', () => {
  it.each<[boolean, 'admin' | 'clinician', string, 'admin' | null]>([
    [true, 'clinician', '/practice-admin', 'admin'],
    [true, 'clinician', '/m/practice-admin/clients?x=1', 'admin'],
    [true, 'admin', '/practice-admin', null],
    [true, 'clinician', '/patients', null],
    [false, 'clinician', '/practice-admin', null],
  ])('may use the console %s, stored %s, at %s → %s', (may, stored, path, mode) => {
    expect(modeForArrival(may, stored, path)).toBe(mode);
  });
});
