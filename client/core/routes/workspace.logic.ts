import { associateNeedsOnboarding, isAssociate, isLicensed, isTrainee, traineeNeedsOnboarding } from '../auth/roles';
import type { Therapist } from '../auth/types';

/** What every workspace decision depends on, read once per render. */
export interface WorkspaceState {
  therapist: Therapist | null;
  consoleActive: boolean;
  mobile: boolean;
}

export function homeAddress({ therapist, consoleActive, mobile }: WorkspaceState): string {
  if (consoleActive) return mobile ? '/m/practice-admin' : '/practice-admin';
  if (mobile) return '/m';
  if (isAssociate(therapist)) return '/a/dashboard';
  if (isTrainee(therapist)) return '/t/dashboard';
  return '/dashboard';
}

export type DashboardChoice = { redirect: string } | { page: 'LicensedDashboard' | 'Dashboard' };

export function chooseDashboard({ therapist, consoleActive, mobile }: WorkspaceState): DashboardChoice {
  if (consoleActive) return { redirect: '/practice-admin' };
  if (traineeNeedsOnboarding(therapist)) return { redirect: '/t/welcome' };
  if (associateNeedsOnboarding(therapist)) return { redirect: '/a/welcome' };
  if (!mobile && isAssociate(therapist)) return { redirect: '/a/dashboard' };
  if (!mobile && isTrainee(therapist)) return { redirect: '/t/dashboard' };
  if (mobile) return { redirect: '/m' };
  return { page: isLicensed(therapist) ? 'LicensedDashboard' : 'Dashboard' };
}

interface SplitPath {
  pathname: string;
  /** Query and fragment together, as they stood. */
  rest: string;
}

function splitPath(path: string): SplitPath {
  const cut = path.search(/[?#]/);
  return cut < 0 ? { pathname: path, rest: '' } : { pathname: path.slice(0, cut), rest: path.slice(cut) };
}

/** "/m/settings" → { mobile: true, path: "/settings" }; "/m" alone is the mobile root "/". */
function withoutMobilePrefix(pathname: string): { mobile: boolean; path: string } {
  if (pathname === '/m') return { mobile: true, path: '/' };
  if (pathname.startsWith('/m/')) return { mobile: true, path: pathname.slice(2) };
  return { mobile: false, path: pathname };
}

export function isConsolePath(path: string): boolean {
  const { path: bare } = withoutMobilePrefix(splitPath(path).pathname);
  return bare === '/practice-admin' || bare.startsWith('/practice-admin/');
}

/** Pages an admin keeps while the console is active: their settings, task pages, practice invitations. */
export function isConsoleExempt(path: string): boolean {
  const { path: bare } = withoutMobilePrefix(splitPath(path).pathname);
  return bare === '/settings' || bare.startsWith('/settings/') || bare.startsWith('/tasks/') || bare.startsWith('/practice/join/');
}

export const CONSOLE_PATH_MAP: Readonly<Record<string, string>> = {
  '/patients': '/practice-admin/clients',
  '/schedule': '/practice-admin/schedule',
  '/front-desk': '/practice-admin/front-desk',
  '/inbox': '/practice-admin/inbox',
  '/billing': '/practice-admin/billing',
  '/finances': '/practice-admin/finances',
  '/compliance': '/practice-admin/compliance',
  '/claims': '/practice-admin/claims',
  '/pdf-forms': '/practice-admin/pdf-forms',
};

export interface ConsoleLink {
  path: string;
  /** The link leaves the console: the mode goes back to "clinician" before following it. */
  leaveConsole: boolean;
}

/** Where a link to a clinician page goes while the console is active. */
export function consoleLinkTarget(path: string): ConsoleLink {
  if (isConsolePath(path) || isConsoleExempt(path)) return { path, leaveConsole: false };
  const { pathname, rest } = splitPath(path);
  const { mobile, path: bare } = withoutMobilePrefix(pathname);
  const mapped = CONSOLE_PATH_MAP[bare];
  if (mapped) return { path: (mobile ? '/m' : '') + mapped + rest, leaveConsole: false };
  return { path, leaveConsole: true };
}

/**
 * The console mode an owner's frame must show at a path: arriving on a console page (after sign-in,
 * by a link) means the console, whatever mode was stored last. Null when the stored mode stands.
 */
export function modeForArrival(mayUseConsole: boolean, storedMode: 'admin' | 'clinician', path: string): 'admin' | null {
  return mayUseConsole && storedMode !== 'admin' && isConsolePath(path) ? 'admin' : null;
}
