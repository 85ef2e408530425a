import type { Db } from '../db.js';
import { badRequest, forbidden, type Fields } from '../http.js';
import { parseFields } from '../patients/store.js';
import { logActivity } from './activity.js';
import { consoleMembership, practiceClinicians } from './store.js';

/** The administrative categories an owner may open to admins; clinical notes and transcripts are none of them. */
export const POLICY_KEYS = [
  'demographics',
  'insurance',
  'appointments',
  'billing',
  'diagnoses_cpt',
  'risk_flags',
  'note_metadata',
] as const;
export type PolicyKey = (typeof POLICY_KEYS)[number];
export type Policy = Record<PolicyKey, boolean>;

/** Contact and schedule are the console's work; everything else starts closed until the owner opens it. */
const DEFAULT_POLICY: Policy = {
  demographics: true,
  insurance: false,
  appointments: true,
  billing: true,
  diagnoses_cpt: false,
  risk_flags: false,
  note_metadata: false,
};

export function policyOf(db: Db, practiceId: number): Policy {
  const raw = db.prepare('SELECT admin_access_json FROM practices WHERE id = ?').pluck().get(practiceId) as string;
  let stored: Fields = {};
  try {
    const parsed: unknown = JSON.parse(raw);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed as Fields;
  } catch {
    // A damaged policy reads as the closed default, never as everything open.
  }
  const policy = { ...DEFAULT_POLICY };
  for (const key of POLICY_KEYS) if (typeof stored[key] === 'boolean') policy[key] = stored[key];
  return policy;
}

const ownerOf = (db: Db, therapistId: number) => {
  const member = consoleMembership(db, therapistId);
  if (member.role !== 'owner') throw forbidden('Only the practice owner can see or change admin access.');
  return member;
};

export const readPolicy = (db: Db, therapistId: number): Policy => policyOf(db, ownerOf(db, therapistId).practice_id);

export function savePolicy(db: Db, therapistId: number, body: unknown): Policy {
  const { practice_id: practiceId } = ownerOf(db, therapistId);
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw badRequest('"policy" must be an object.');
  const next = policyOf(db, practiceId);
  for (const [key, value] of Object.entries(body as Fields)) {
    if (!(POLICY_KEYS as readonly string[]).includes(key)) throw badRequest(`Unknown admin-access category "${key}".`);
    if (typeof value !== 'boolean') throw badRequest(`"${key}" must be true or false.`);
    next[key as PolicyKey] = value;
  }
  db.prepare('UPDATE practices SET admin_access_json = ? WHERE id = ?').run(JSON.stringify(next), practiceId);
  logActivity(db, practiceId, therapistId, 'admin_access_changed', 'Admin access policy updated.');
  return next;
}

/**
 * What this console user may see beyond contact and schedule. The owner sees every administrative
 * category; an admin sees the owner's policy, and a staff admin only once the owner has recorded
 * their confidentiality training. Clinical text is in no category and never leaves here.
 */
export function effectiveAccess(
  db: Db,
  therapistId: number,
): { policy: Policy; acknowledged: boolean; required: boolean } {
  const member = consoleMembership(db, therapistId);
  const policy = policyOf(db, member.practice_id);
  if (member.role === 'owner') {
    const all = Object.fromEntries(POLICY_KEYS.map((key) => [key, true])) as Policy;
    return { policy: all, acknowledged: true, required: false };
  }
  const row = db
    .prepare(
      `SELECT t.account_type, m.confidentiality_acknowledged_at FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.therapist_id = ?`,
    )
    .get(member.practice_id, therapistId) as { account_type: string; confidentiality_acknowledged_at: string | null };
  const staff = row.account_type.toLowerCase() === 'staff';
  const acknowledged = !staff || row.confidentiality_acknowledged_at !== null;
  if (acknowledged) return { policy, acknowledged, required: staff };
  // Before the training is recorded only the contact and schedule work of the console is open.
  const restricted = Object.fromEntries(
    POLICY_KEYS.map((key) => [key, key === 'demographics' || key === 'appointments' ? policy[key] : false]),
  ) as Policy;
  return { policy: restricted, acknowledged, required: true };
}

/** The administrative client list: who, whose, how to reach them and the portal; clinical fields never. */
export function adminPatients(db: Db, therapistId: number): Fields {
  const { practice_id: practiceId } = consoleMembership(db, therapistId);
  const access = effectiveAccess(db, therapistId);
  const ids = practiceClinicians(db, practiceId);
  const rows = ids.length
    ? (db
        .prepare(
          `SELECT p.id, p.client_id, p.fields, t.first_name || ' ' || t.last_name AS owning_clinician_name,
             (SELECT count(*) FROM client_portal_charts c WHERE c.patient_id = p.id) AS portal_accounts
           FROM patients p JOIN therapists t ON t.id = p.therapist_id
           WHERE p.status = 'active' AND p.therapist_id IN (${ids.map(() => '?').join(', ')})
           ORDER BY p.client_id`,
        )
        .all(...ids) as {
        id: number;
        client_id: string;
        fields: string;
        owning_clinician_name: string;
        portal_accounts: number;
      }[])
    : [];
  const patients = rows.map((row) => {
    const f = parseFields(row.fields);
    const text = (key: string) => (typeof f[key] === 'string' && f[key] ? (f[key] as string) : null);
    const entry: Fields = {
      id: row.id,
      display_name: text('display_name') ?? ([text('first_name'), text('last_name')].filter(Boolean).join(' ') || null),
      client_id: row.client_id,
      owning_clinician_name: row.owning_clinician_name,
      phone: access.policy.demographics ? text('phone') : null,
      email: access.policy.demographics ? text('email') : null,
      portal_status: row.portal_accounts > 0 ? 'active' : 'not_invited',
    };
    if (access.policy.insurance) entry.insurance_payer_name = text('insurance_payer_name');
    return entry;
  });
  return {
    patients,
    acknowledgement_required: access.required,
    acknowledged: access.acknowledged,
    policy: access.policy,
  };
}
