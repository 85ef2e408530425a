import type { Db } from '../db.js';
import { badRequest, forbidden, type Fields, notFound } from '../http.js';

export const NOT_A_MEMBER = 'This account does not belong to a practice.';
export const CONSOLE_ONLY = 'Only the practice owner and practice admins can open the practice console.';

export type MemberRole = 'owner' | 'clinician' | 'supervisor' | 'admin';

export interface Membership {
  practice_id: number;
  role: MemberRole;
}

const DAY_MS = 86_400_000;

/** The practice this account is an active member of; anyone else is refused. */
export function membershipOf(db: Db, therapistId: number): Membership {
  const row = db
    .prepare("SELECT practice_id, role FROM practice_members WHERE therapist_id = ? AND status = 'active'")
    .get(therapistId) as Membership | undefined;
  if (!row) throw forbidden(NOT_A_MEMBER);
  return row;
}

/** Members who run the practice: its owner and its admins (staff or not). */
export function consoleMembership(db: Db, therapistId: number): Membership {
  const member = membershipOf(db, therapistId);
  if (member.role !== 'owner' && member.role !== 'admin') throw forbidden(CONSOLE_ONLY);
  return member;
}

/**
 * The accounts whose front-desk records someone sees: a practice's owner and admins see every
 * active clinician's of the practice, anyone else only their own.
 */
export function frontDeskScope(db: Db, therapistId: number): number[] {
  const row = db
    .prepare(
      "SELECT practice_id FROM practice_members WHERE therapist_id = ? AND status = 'active' AND role IN ('owner', 'admin')",
    )
    .pluck()
    .get(therapistId) as number | undefined;
  if (row === undefined) return [therapistId];
  return [therapistId, ...practiceClinicians(db, row).filter((id) => id !== therapistId)];
}

interface PracticeRow {
  id: number;
  name: string;
  logo_url: string | null;
  mission: string;
  values_text: string;
  comp_default_model: string;
  comp_default_split_pct: number;
  settings_json: string;
}

const DEFAULT_SETTINGS = {
  brand_color: '#5746ed',
  intake_default_source: '',
  intake_default_location: '',
  intake_auto_assign: false,
};

function settingsOf(raw: string): Fields {
  try {
    const parsed: unknown = JSON.parse(raw);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return { ...DEFAULT_SETTINGS, ...parsed };
  } catch {
    // A damaged settings text reads as the defaults rather than failing the console.
  }
  return { ...DEFAULT_SETTINGS };
}

export function practiceRecord(db: Db, practiceId: number): Fields {
  const row = db.prepare('SELECT * FROM practices WHERE id = ?').get(practiceId) as PracticeRow;
  return {
    id: row.id,
    name: row.name,
    logo_url: row.logo_url,
    mission: row.mission,
    values_text: row.values_text,
    comp_default_model: row.comp_default_model,
    comp_default_split_pct: row.comp_default_split_pct,
    settings_json: settingsOf(row.settings_json),
    member_count: activeMembers(db, practiceId),
  };
}

const activeMembers = (db: Db, practiceId: number) =>
  db
    .prepare("SELECT count(*) FROM practice_members WHERE practice_id = ? AND status = 'active'")
    .pluck()
    .get(practiceId) as number;

/** Active members who see clients: everyone but staff accounts. */
export function practiceClinicians(db: Db, practiceId: number): number[] {
  return db
    .prepare(
      `SELECT m.therapist_id FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.status = 'active' AND lower(t.account_type) <> 'staff'
       ORDER BY t.last_name, t.first_name, t.id`,
    )
    .pluck()
    .all(practiceId) as number[];
}

/** Opens a practice with its owner as the first member. */
export function openPractice(db: Db, ownerId: number, name: string, at = new Date().toISOString()): number {
  const practiceId = Number(
    db.prepare('INSERT INTO practices (name, created_at) VALUES (?, ?)').run(name, at).lastInsertRowid,
  );
  addMember(db, practiceId, ownerId, 'owner', { at });
  return practiceId;
}

export function addMember(
  db: Db,
  practiceId: number,
  therapistId: number,
  role: MemberRole,
  options: { caseloadTarget?: number | null; accepting?: boolean; at?: string } = {},
): void {
  db.prepare(
    `INSERT INTO practice_members (practice_id, therapist_id, role, caseload_target, accepting_new_clients, joined_at)
     VALUES (?, ?, ?, ?, ?, ?)`,
  ).run(
    practiceId,
    therapistId,
    role,
    options.caseloadTarget ?? null,
    options.accepting === false ? 0 : 1,
    options.at ?? new Date().toISOString(),
  );
}

interface UtilizationRow {
  first_name: string;
  last_name: string;
  patient_count: number;
  caseload_target: number | null;
  sessions_this_week: number;
  accepting_new_clients: number;
}

/** Appointments that are a session held (or still to be closed out), not a request or one that moved. */
const SESSION_STATUSES = "('scheduled', 'in_progress', 'completed')";
/** Waitlist entries whose person is still waiting, including those the practice is calling now. */
const WAITING_STATUSES = "('open', 'calling')";

/**
 * Today's figures, counted from the caseloads, the schedule, the waitlists and the intake queue
 * of the practice's clinicians. "Sessions this week" are the client appointments of the seven days
 * up to `now`: calendar blocks carry no client, and a cancelled, missed, moved or merely requested
 * time was no session.
 */
export function dashboard(db: Db, practiceId: number, now = new Date()): Fields {
  const ids = practiceClinicians(db, practiceId);
  const weekAgo = new Date(now.getTime() - 7 * DAY_MS).toISOString();
  const rows = db.prepare(
    `SELECT t.first_name, t.last_name, m.caseload_target, m.accepting_new_clients,
         (SELECT count(*) FROM patients p WHERE p.therapist_id = t.id AND p.status = 'active') AS patient_count,
         (SELECT count(*) FROM appointments a WHERE a.therapist_id = t.id
            AND a.patient_id IS NOT NULL AND a.scheduled_start >= ? AND a.scheduled_start <= ?
            AND a.status IN ${SESSION_STATUSES}) AS sessions_this_week
       FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.therapist_id = ?`,
  );
  const utilization = ids.map((id) => {
    const row = rows.get(weekAgo, now.toISOString(), practiceId, id) as UtilizationRow;
    const atCapacity = row.caseload_target !== null && row.patient_count >= row.caseload_target;
    return {
      first_name: row.first_name,
      last_name: row.last_name,
      patient_count: row.patient_count,
      caseload_target: row.caseload_target,
      sessions_this_week: row.sessions_this_week,
      accepting_new_clients: row.accepting_new_clients === 1,
      at_capacity: atCapacity,
    };
  });
  const inList = ids.map(() => '?').join(', ') || 'NULL';
  const waitlisted = db
    .prepare(`SELECT count(*) FROM waitlist WHERE status IN ${WAITING_STATUSES} AND therapist_id IN (${inList})`)
    .pluck()
    .get(...ids) as number;
  const openIntakes = db
    .prepare("SELECT count(*) FROM practice_intakes WHERE practice_id = ? AND status = 'new'")
    .pluck()
    .get(practiceId) as number;
  const withCapacity = utilization.filter((row) => row.accepting_new_clients && !row.at_capacity).length;
  return {
    total_members: activeMembers(db, practiceId),
    total_patients: utilization.reduce((sum, row) => sum + row.patient_count, 0),
    capacity: {
      // Work is turned away only when someone is actually waiting and nobody can take them.
      turning_work_away: withCapacity === 0 && openIntakes + waitlisted > 0,
      clinicians_with_capacity: withCapacity,
      clinicians_at_capacity: utilization.filter((row) => row.at_capacity).length,
      open_intakes: openIntakes,
      waitlisted,
    },
    clinician_utilization: utilization,
  };
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const BRIEF_SOURCE = "Composed from today's practice figures (no AI model involved)";

/** A short reading of the day's figures, in the order an owner acts on them. */
export function brief(
  figures: Fields,
  cosignsPending: number,
  draftsPending: number,
): { text: string; source: string } {
  const capacity = figures.capacity as {
    turning_work_away: boolean;
    clinicians_with_capacity: number;
    clinicians_at_capacity: number;
    open_intakes: number;
    waitlisted: number;
  };
  const lines: string[] = [];
  if (capacity.turning_work_away) {
    lines.push(
      `No clinician is taking new clients while ${plural(capacity.open_intakes, 'intake', 'intakes')} and ${plural(capacity.waitlisted, 'waitlisted person', 'waitlisted people')} wait.`,
    );
  } else {
    lines.push(
      `${plural(capacity.clinicians_with_capacity, 'clinician has', 'clinicians have')} room for new clients; ${plural(capacity.open_intakes, 'intake is', 'intakes are')} waiting for assignment.`,
    );
  }
  if (capacity.clinicians_at_capacity > 0) {
    lines.push(
      `${plural(capacity.clinicians_at_capacity, 'clinician is', 'clinicians are')} at their caseload target.`,
    );
  }
  if (capacity.waitlisted > 0 && !capacity.turning_work_away) {
    lines.push(`${plural(capacity.waitlisted, 'person is', 'people are')} on a waitlist.`);
  }
  if (cosignsPending > 0) lines.push(`${plural(cosignsPending, 'note waits', 'notes wait')} for co-signature.`);
  if (draftsPending > 0)
    lines.push(`${plural(draftsPending, 'back-office draft needs', 'back-office drafts need')} your review.`);
  return { text: lines.join(' '), source: BRIEF_SOURCE };
}

interface IntakeRow {
  id: number;
  prospect_name: string;
  prospect_contact: string;
  presenting_concern: string;
  insurance: string;
  status: string;
  assigned_to: number | null;
  patient_id: number | null;
  prospect_state: string | null;
  inquiry_id: number | null;
  created_at: string;
  assigned_full_name: string | null;
}

/** The intake queue, open items first, oldest first within each. */
export function intakes(db: Db, practiceId: number): IntakeRow[] {
  return db
    .prepare(
      `SELECT i.id, i.prospect_name, i.prospect_contact, i.presenting_concern, i.insurance, i.status, i.assigned_to,
         i.patient_id, i.prospect_state, i.inquiry_id, i.created_at, CASE WHEN t.id IS NULL THEN NULL ELSE t.first_name || ' ' || t.last_name END AS assigned_full_name
       FROM practice_intakes i LEFT JOIN therapists t ON t.id = i.assigned_to
       WHERE i.practice_id = ? ORDER BY i.status <> 'new', i.created_at, i.id`,
    )
    .all(practiceId) as IntakeRow[];
}

interface ActionRow {
  id: number;
  category: string;
  action_type: string;
  title: string;
  summary: string;
  payload: string;
  status: string;
  created_at: string;
}

/** Drafts still waiting for an admin's decision, newest first. */
export function pendingActions(db: Db, practiceId: number): Fields[] {
  const rows = db
    .prepare(
      "SELECT * FROM practice_ops_actions WHERE practice_id = ? AND status = 'pending' ORDER BY created_at DESC, id DESC",
    )
    .all(practiceId) as ActionRow[];
  return rows.map((row) => ({
    id: row.id,
    category: row.category,
    action_type: row.action_type,
    title: row.title,
    summary: row.summary,
    payload: JSON.parse(row.payload) as unknown,
    status: row.status,
    created_at: row.created_at,
  }));
}

export const OWNER_ONLY = 'Only the practice owner can change seats.';

interface MemberRow {
  therapist_id: number;
  first_name: string;
  last_name: string;
  email: string;
  role: MemberRole;
  status: string;
  account_type: string;
  credential_type: string;
  credential_number: string | null;
  practice_state: string | null;
  preferred_timezone: string | null;
  email_verified_at: string | null;
  confidentiality_acknowledged_at: string | null;
}

/** What each seat still lacks before its holder can work the practice; read from the account itself. */
function readinessOf(row: MemberRow): { completed: number; total: number; missing: { key: string; label: string }[] } {
  const staff = row.account_type.toLowerCase() === 'staff';
  const checks: (readonly [key: string, label: string, done: boolean])[] = [
    ['email', 'Verify the sign-in email', row.email_verified_at !== null],
    ['timezone', 'Set a time zone', !!row.preferred_timezone],
    ...(staff
      ? ([
          [
            'confidentiality',
            'Confidentiality training recorded by the owner',
            row.confidentiality_acknowledged_at !== null,
          ],
        ] as const)
      : ([
          ['credential', 'Add a license or credential number', !!row.credential_number?.trim()],
          ['state', 'Set the practice state', !!row.practice_state],
        ] as const)),
  ];
  const missing = checks.filter(([, , done]) => !done).map(([key, label]) => ({ key, label }));
  return { completed: checks.length - missing.length, total: checks.length, missing };
}

/** The practice's seats, owner first, then by name; removed seats are left out. */
export function members(db: Db, practiceId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT m.therapist_id, t.first_name, t.last_name, t.email, m.role, m.status, t.account_type, t.credential_type,
         t.credential_number, t.practice_state, t.preferred_timezone, t.email_verified_at, m.confidentiality_acknowledged_at
       FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.status <> 'removed'
       ORDER BY m.role <> 'owner', t.last_name, t.first_name, t.id`,
    )
    .all(practiceId) as MemberRow[];
  return rows.map((row) => ({
    therapist_id: row.therapist_id,
    full_name: `${row.first_name} ${row.last_name}`.trim(),
    email: row.email,
    invite_email: null,
    role: row.role,
    account_type: row.account_type,
    credential_type: row.credential_type,
    status: row.status,
    confidentiality_acknowledged_at: row.confidentiality_acknowledged_at,
    readiness: readinessOf(row),
  }));
}

/** The owner records that a staff admin finished confidentiality training; once is enough. */
export function acknowledgeConfidentiality(db: Db, ownerId: number, therapistId: number): void {
  const owner = consoleMembership(db, ownerId);
  if (owner.role !== 'owner') throw forbidden(OWNER_ONLY);
  const row = db
    .prepare(
      `SELECT m.role, t.account_type FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.therapist_id = ? AND m.status = 'active'`,
    )
    .get(owner.practice_id, therapistId) as { role: string; account_type: string } | undefined;
  if (!row) throw notFound('That seat is not part of this practice.');
  if (row.role !== 'admin' || row.account_type.toLowerCase() !== 'staff') {
    throw badRequest('Confidentiality training is recorded for staff admins only.');
  }
  db.prepare(
    `UPDATE practice_members SET confidentiality_acknowledged_at = COALESCE(confidentiality_acknowledged_at, ?)
     WHERE practice_id = ? AND therapist_id = ?`,
  ).run(new Date().toISOString(), owner.practice_id, therapistId);
}
