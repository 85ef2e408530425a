import { RequestError } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { IntakeItem, UtilizationRow } from './api';

/** The console's sections, in navigation order; Today is the console's own address. */
export const SECTIONS = [
  'today',
  'schedule',
  'front-desk',
  'operations',
  'intake',
  'supervision',
  'billing',
  'clients',
  'comp',
  'team',
  'settings',
] as const;
export type Section = (typeof SECTIONS)[number];

/** Sections a practice of one has no use for until a second member joins. */
export const GROUP_SECTIONS: ReadonlySet<Section> = new Set(['operations', 'intake', 'supervision', 'comp', 'team']);

export const SECTION_TITLES: Record<Section, string> = {
  today: phrase('Today'),
  schedule: phrase('Schedule'),
  'front-desk': phrase('Front Desk'),
  operations: phrase('Operations'),
  intake: phrase('Intake'),
  supervision: phrase('Supervision'),
  billing: phrase('Billing'),
  clients: phrase('Clients'),
  comp: phrase('Comp'),
  team: phrase('Team'),
  settings: phrase('Settings'),
};

/** The section a console address shows ("/practice-admin/intake", "/m/practice-admin"); null when none. */
export function sectionOf(pathname: string): Section | null {
  const rest = pathname.replace(/^\/m(?=\/)/, '').replace(/^\/practice-admin/, '');
  const key = rest.replace(/^\/+/, '').split('/')[0] || 'today';
  return (SECTIONS as readonly string[]).includes(key) ? (key as Section) : null;
}

/** A console address on the layout in use: "/m/practice-admin/..." on the phone. */
export function consolePath(section: Section, mobile: boolean): string {
  const path = section === 'today' ? '/practice-admin' : `/practice-admin/${section}`;
  return mobile ? `/m${path}` : path;
}

/**
 * Whether the group tools show: a second member has joined, or group practice is switched on
 * for the account (the switch, or a group plan, as the sidebar reads it). The practice's own
 * member count wins over the account's when the service gives it.
 */
export function isGroupMode(
  account: { group_practice_enabled?: boolean | null; practice_member_count?: number | null; practice_plan_status?: string | null } | null,
  practice: { member_count?: number | null } | null | undefined,
): boolean {
  if (account?.group_practice_enabled === true) return true;
  const plan = typeof account?.practice_plan_status === 'string' ? account.practice_plan_status.trim().toLowerCase() : '';
  if (plan !== '' && plan !== 'solo') return true;
  const members = typeof practice?.member_count === 'number' ? practice.member_count : account?.practice_member_count;
  return typeof members === 'number' && members > 1;
}

export const NOT_AVAILABLE = phrase('Practice admin console is not available for this account.');
export const LOAD_FAILED = phrase('Could not load admin console.');

/** A refusal means this account has no console; anything else (network, a fault) may pass on retry. */
export function practiceFailure(error: unknown): { text: string; refused: boolean } {
  const refused = error instanceof RequestError && error.status >= 400 && error.status < 500;
  return { text: refused ? NOT_AVAILABLE : LOAD_FAILED, refused };
}

const count = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null);

/** "12 / 15" when the clinician has a caseload target, else the count alone; unknown stays unknown. */
export function clientsCell(row: UtilizationRow): string | null {
  const clients = count(row.patient_count);
  if (clients === null) return null;
  const target = count(row.caseload_target);
  return target !== null && target > 0 ? `${clients} / ${target}` : String(clients);
}

export type UtilizationStatus = 'at_capacity' | 'open' | 'not_accepting';

export const STATUS_LABELS: Record<UtilizationStatus, { label: string; color: string }> = {
  at_capacity: { label: phrase('At capacity'), color: 'orange' },
  open: { label: phrase('Open'), color: 'teal' },
  not_accepting: { label: phrase('Not accepting'), color: 'gray' },
};

/** A full caseload reads as full even when the clinician still says they take new clients. */
export function utilizationStatus(row: UtilizationRow): UtilizationStatus {
  if (row.at_capacity === true) return 'at_capacity';
  return row.accepting_new_clients === true ? 'open' : 'not_accepting';
}

const CLOSED_INTAKE = new Set(['assigned', 'closed', 'declined', 'converted']);

/** Intake items still waiting for someone to place them. */
export function openIntakes(items: readonly IntakeItem[]): IntakeItem[] {
  return items.filter((item) => !CLOSED_INTAKE.has(String(item.status ?? '').toLowerCase()));
}

export const TODAY_DRAFTS = 5;
export const TODAY_INTAKES = 8;

export const ROLE_LABELS: Record<string, string> = {
  owner: phrase('Owner'),
  clinician: phrase('Clinician'),
  supervisor: phrase('Supervisor'),
  admin: phrase('Admin'),
};

export const MEMBER_STATUS_LABELS: Record<string, string> = {
  active: phrase('Active'),
  invited: phrase('Invited'),
  removed: phrase('Removed'),
};

/** A seat's name: the holder's, else the e-mail it went to, else that it is still an invitation. */
export function seatName(member: { full_name?: string | null; email?: string | null; invite_email?: string | null }): string | null {
  return member.full_name?.trim() || member.email?.trim() || member.invite_email?.trim() || null;
}

/** Setup readiness as shown: null when complete, else "done / total" and the missing items' labels. */
export function seatReadiness(member: {
  readiness?: { completed?: number | null; total?: number | null; missing?: { label?: string | null }[] | null } | null;
}): { done: boolean; fraction: string; missing: string[] } | null {
  const readiness = member.readiness;
  if (!readiness || typeof readiness.total !== 'number' || typeof readiness.completed !== 'number') return null;
  const missing = (readiness.missing ?? []).map((item) => item.label ?? '').filter(Boolean);
  const done = missing.length === 0 && readiness.completed >= readiness.total;
  return { done, fraction: `${readiness.completed} / ${readiness.total}`, missing };
}

export const isStaffSeat = (member: { account_type?: string | null; role?: string | null }) =>
  String(member.account_type ?? '').toLowerCase() === 'staff' && String(member.role ?? '').toLowerCase() === 'admin';

/** Who an intake can go to: active owners, clinicians and supervisors who see clients (no staff accounts). */
export function assignableMembers<T extends { role?: string | null; account_type?: string | null; status?: string | null }>(
  members: readonly T[],
): T[] {
  return members.filter(
    (m) =>
      ['owner', 'clinician', 'supervisor'].includes(String(m.role ?? '').toLowerCase()) &&
      String(m.account_type ?? '').toLowerCase() !== 'staff' &&
      String(m.status ?? 'active').toLowerCase() === 'active',
  );
}

/** The service's state-authorization sentence from a refused assignment, or null when it was refused for another reason. */
export function jurisdictionOf(body: unknown): string | null {
  const record = body as { code?: unknown; error?: unknown; jurisdiction?: { message?: unknown } } | null;
  if (record?.code !== 'JURISDICTION_WARNING') return null;
  const message = record.jurisdiction?.message;
  if (typeof message === 'string' && message) return message;
  return typeof record.error === 'string' ? record.error : null;
}

export const EVENT_LABELS: Record<string, string> = {
  seat_invited: phrase('Invitation sent'),
  seat_joined: phrase('Seat taken'),
  seat_refused: phrase('Join refused: no seat'),
  seat_revoked: phrase('Seat revoked'),
  intake_added: phrase('Intake added'),
  intake_assigned: phrase('Intake assigned'),
  intake_assigned_override: phrase('Assigned outside licensed states'),
  appointment_booked: phrase('Appointment booked'),
  admin_access_changed: phrase('Admin access changed'),
};
