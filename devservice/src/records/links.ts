import type { Db } from '../db.js';
import { badRequest, conflict, type Fields, idField, notFound, objectField, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { linkChart } from '../portal/charts.js';
import { addYears, isCalendarDay } from '../shared/clinicianDay.js';

export const RELATIONSHIP_TYPES: Record<string, string> = {
  partner: 'Partner',
  spouse: 'Spouse',
  parent: 'Parent',
  child: 'Child',
  sibling: 'Sibling',
  family: 'Family member',
  other: 'Other',
};

export const ROLES = ['guardian', 'payer', 'consent_signer'] as const;
type Role = (typeof ROLES)[number];
type RoleHolder = 'self' | 'other' | null;

interface LinkRow {
  id: number;
  patient_id: number;
  other_patient_id: number;
  relationship_type: string;
  note: string;
  roles_json: string;
}

function parseRoles(json: string): Partial<Record<Role, RoleHolder>> {
  try {
    const value = JSON.parse(json) as Record<string, unknown>;
    const roles: Partial<Record<Role, RoleHolder>> = {};
    for (const role of ROLES) if (value[role] === 'self' || value[role] === 'other') roles[role] = value[role];
    return roles;
  } catch {
    return {};
  }
}

const flip = (holder: RoleHolder | undefined): RoleHolder =>
  holder === 'self' ? 'other' : holder === 'other' ? 'self' : null;

/** A link as one chart sees it: the other chart, and each role as "self" (this chart) or "other". */
function linkView(db: Db, row: LinkRow, patientId: number): Fields {
  const mine = row.patient_id === patientId;
  const otherId = mine ? row.other_patient_id : row.patient_id;
  const other = db.prepare('SELECT client_id, fields FROM patients WHERE id = ?').get(otherId) as {
    client_id: string;
    fields: string;
  };
  let displayName = other.client_id;
  try {
    displayName = String((JSON.parse(other.fields) as Fields).display_name ?? other.client_id);
  } catch {
    // A damaged record still links; its chart code names it.
  }
  const stored = parseRoles(row.roles_json);
  const roles: Record<string, RoleHolder> = {};
  const flags: Record<string, boolean> = {};
  for (const role of ROLES) {
    roles[role] = mine ? (stored[role] ?? null) : flip(stored[role]);
    flags[`other_is_${role}`] = roles[role] === 'other';
  }
  return {
    id: row.id,
    other_patient_id: otherId,
    display_name: displayName,
    client_id: other.client_id,
    relationship_type: row.relationship_type,
    relationship_label: RELATIONSHIP_TYPES[row.relationship_type] ?? row.relationship_type,
    note: row.note,
    roles,
    ...flags,
  };
}

export function listLinks(db: Db, patientId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM chart_links WHERE patient_id = ? OR other_patient_id = ? ORDER BY id')
    .all(patientId, patientId) as LinkRow[];
  return rows.map((row) => linkView(db, row, patientId));
}

function linkRow(db: Db, patientId: number, linkId: number): LinkRow {
  const row = db
    .prepare('SELECT * FROM chart_links WHERE id = ? AND (patient_id = ? OR other_patient_id = ?)')
    .get(linkId, patientId, patientId) as LinkRow | undefined;
  if (!row) throw notFound('That link is no longer on this chart.');
  return row;
}

export function addLink(db: Db, therapistId: number, patientId: number, body: Fields): Fields {
  const otherId = idField(body, 'other_patient_id');
  if (otherId === patientId) throw badRequest('A chart cannot be linked to itself.');
  // Only the clinician's own charts can be linked; another's answers like a missing one.
  getPatient(db, therapistId, otherId);
  const type = text(body, 'relationship_type', { max: 40 }) || 'partner';
  if (!RELATIONSHIP_TYPES[type]) throw badRequest('Choose one of the relationship types.');
  const existing = db
    .prepare(
      'SELECT 1 FROM chart_links WHERE (patient_id = ? AND other_patient_id = ?) OR (patient_id = ? AND other_patient_id = ?)',
    )
    .get(patientId, otherId, otherId, patientId);
  if (existing) throw conflict('already_linked', 'These charts are already linked.');
  const result = db
    .prepare(
      'INSERT INTO chart_links (patient_id, other_patient_id, relationship_type, note, created_at) VALUES (?, ?, ?, ?, ?)',
    )
    .run(patientId, otherId, type, text(body, 'note', { max: 500 }), new Date().toISOString());
  return linkView(db, linkRow(db, patientId, Number(result.lastInsertRowid)), patientId);
}

/** Roles arrive from the viewing chart's side and are stored from the row owner's side. */
export function updateLink(db: Db, patientId: number, linkId: number, body: Fields): Fields {
  const row = linkRow(db, patientId, linkId);
  const mine = row.patient_id === patientId;
  const stored = parseRoles(row.roles_json);
  if (body.roles !== undefined) {
    const given = objectField(body, 'roles');
    for (const [role, value] of Object.entries(given)) {
      if (!(ROLES as readonly string[]).includes(role))
        throw badRequest('A role is guardian, payer or consent signer.');
      if (value !== 'self' && value !== 'other' && value !== null && value !== 'none')
        throw badRequest('A role is held by this client, the other client, or nobody.');
      const holder: RoleHolder = value === 'self' || value === 'other' ? value : null;
      stored[role as Role] = mine ? holder : flip(holder);
    }
  }
  db.prepare('UPDATE chart_links SET roles_json = ?, note = COALESCE(?, note) WHERE id = ?').run(
    JSON.stringify(stored),
    body.note === undefined ? null : text(body, 'note', { max: 500 }),
    linkId,
  );
  return linkView(db, linkRow(db, patientId, linkId), patientId);
}

export function deleteLink(db: Db, patientId: number, linkId: number): void {
  linkRow(db, patientId, linkId);
  db.prepare('DELETE FROM chart_links WHERE id = ?').run(linkId);
}

// --- guardian portal access ---

/** True once the client is 18 on the clinician's day; null when the chart does not say. */
export function isAdult(patient: Fields, today: string): boolean | null {
  const dob = typeof patient.date_of_birth === 'string' ? patient.date_of_birth : '';
  if (isCalendarDay(dob)) return addYears(dob, 18) <= today;
  return typeof patient.age === 'number' ? patient.age >= 18 : null;
}

export const ADULT_REVIEW =
  'This client is now 18 or older. Review whether this shared access should continue, and revoke it unless the client agrees.';

/**
 * Portal logins this chart is shared with. A guardian's access to a client who has come of age is
 * marked for review rather than kept as if nothing changed.
 */
export function portalAccess(db: Db, therapistId: number, patient: Fields & { id: number }, today: string): Fields {
  const home = `(SELECT h.patient_id FROM client_portal_charts h WHERE h.account_id = a.id AND h.is_home = 1 LIMIT 1)`;
  const grants = db
    .prepare(
      `SELECT c.account_id, a.full_name AS display_name, a.email, ${home} AS home_patient_id
         FROM client_portal_charts c JOIN client_accounts a ON a.id = c.account_id
        WHERE c.patient_id = ? AND c.is_home = 0 ORDER BY c.created_at`,
    )
    .all(patient.id) as Fields[];
  const age = isAdult(patient, today);
  const adult = age === true;
  const candidates = db
    .prepare(
      `SELECT DISTINCT a.id AS account_id, a.full_name AS display_name, a.email, h.patient_id AS home_patient_id
         FROM client_accounts a JOIN client_portal_charts h ON h.account_id = a.id AND h.is_home = 1
         JOIN patients p ON p.id = h.patient_id
        WHERE p.therapist_id = ? AND h.patient_id <> ?
          AND a.id NOT IN (SELECT account_id FROM client_portal_charts WHERE patient_id = ?)
        ORDER BY a.full_name`,
    )
    .all(therapistId, patient.id, patient.id) as Fields[];
  const homeName = (id: unknown) => {
    if (typeof id !== 'number') return null;
    const fields = db.prepare('SELECT fields FROM patients WHERE id = ?').pluck().get(id) as string | undefined;
    try {
      return fields ? String((JSON.parse(fields) as Fields).display_name ?? '') || null : null;
    } catch {
      return null;
    }
  };
  const shape = (row: Fields) => ({ ...row, home_display_name: homeName(row.home_patient_id) });
  return {
    grants: grants.map((row) => ({
      ...shape(row),
      grant_id: `${String(row.account_id)}:${patient.id}`,
      review_needed: adult,
      review_reason: adult ? ADULT_REVIEW : null,
    })),
    candidates: candidates.map(shape),
    needs_review: adult && grants.length > 0,
    // Without a date of birth nobody can tell whether the client came of age: said, not assumed.
    age_unknown: age === null && grants.length > 0,
  };
}

export function grantPortalAccess(db: Db, therapistId: number, patientId: number, accountId: number): void {
  const allowed = db
    .prepare(
      `SELECT 1 FROM client_portal_charts h JOIN patients p ON p.id = h.patient_id
        WHERE h.account_id = ? AND h.is_home = 1 AND p.therapist_id = ? AND h.patient_id <> ?`,
    )
    .get(accountId, therapistId, patientId);
  if (!allowed) throw notFound('That portal login is not one of your clients’.');
  linkChart(db, accountId, patientId, false);
}

export function revokePortalAccess(db: Db, patientId: number, accountId: number): void {
  const result = db
    .prepare('DELETE FROM client_portal_charts WHERE account_id = ? AND patient_id = ? AND is_home = 0')
    .run(accountId, patientId);
  if (result.changes === 0) throw notFound('That login does not have access to this chart.');
}
