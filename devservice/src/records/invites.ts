import { randomInt } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, conflict, type Fields, notFound } from '../http.js';
import { linkChart } from '../portal/charts.js';
import { sha256Hex } from '../shared/signatures.js';

/** Days a code can be redeemed in. */
export const INVITE_DAYS = 14;
/** No 0/O or 1/I: a code is read aloud and typed from paper. */
const ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

const newCode = () => Array.from({ length: 8 }, () => ALPHABET[randomInt(ALPHABET.length)]).join('');
const normalize = (code: string) => code.toUpperCase().replace(/[^A-Z0-9]/g, '');

interface InviteRow {
  id: number;
  status: string;
  expires_at: string;
  claimed_at: string | null;
  claimed_email: string | null;
}

/**
 * The chart's invite and link: the newest invite, with "claimed" when a portal login holds the
 * chart as its own. The code itself is never shown again after it was made.
 */
export function inviteState(db: Db, patientId: number): Fields {
  const invites = db
    .prepare(
      `SELECT i.id, i.status, i.expires_at, i.claimed_at, a.email AS claimed_email FROM client_invites i
         LEFT JOIN client_accounts a ON a.id = i.claimed_account_id
        WHERE i.patient_id = ? AND i.status <> 'revoked' ORDER BY i.id DESC`,
    )
    .all(patientId) as InviteRow[];
  const linked = db
    .prepare(
      `SELECT a.email, c.created_at FROM client_portal_charts c JOIN client_accounts a ON a.id = c.account_id
        WHERE c.patient_id = ? AND c.is_home = 1 LIMIT 1`,
    )
    .get(patientId) as { email: string; created_at: string } | undefined;
  const now = new Date().toISOString();
  const pending = invites.filter((i) => i.status === 'pending' && i.expires_at > now);
  return {
    invites: pending.map((i) => ({ ...i, code: null })),
    linked: linked ? { claimed_email: linked.email, claimed_at: linked.created_at, status: 'claimed' } : null,
  };
}

/** A new code for the chart; an older pending one stops working. */
export function createInvite(db: Db, patientId: number): Fields {
  const linked = db.prepare('SELECT 1 FROM client_portal_charts WHERE patient_id = ? AND is_home = 1').get(patientId);
  if (linked) throw conflict('already_linked', 'This chart is already linked to a portal account.');
  const code = newCode();
  const created = new Date();
  const expires = new Date(created.getTime() + INVITE_DAYS * 86_400_000).toISOString();
  const id = db.transaction(() => {
    db.prepare("UPDATE client_invites SET status = 'revoked' WHERE patient_id = ? AND status = 'pending'").run(
      patientId,
    );
    return Number(
      db
        .prepare('INSERT INTO client_invites (patient_id, code_sha256, expires_at, created_at) VALUES (?, ?, ?, ?)')
        .run(patientId, sha256Hex(normalize(code)), expires, created.toISOString()).lastInsertRowid,
    );
  })();
  return { id, code, status: 'pending', expires_at: expires, claimed_email: null, claimed_at: null };
}

export function revokeInvite(db: Db, patientId: number, inviteId: number): void {
  const result = db
    .prepare("UPDATE client_invites SET status = 'revoked' WHERE id = ? AND patient_id = ? AND status = 'pending'")
    .run(inviteId, patientId);
  if (result.changes === 0) throw notFound('That invite code is no longer pending.');
}

/** Ends the link of the client's own portal login to the chart; shared (guardian) access stays. */
export function unlinkPortal(db: Db, patientId: number): void {
  const result = db.prepare('DELETE FROM client_portal_charts WHERE patient_id = ? AND is_home = 1').run(patientId);
  if (result.changes === 0) throw notFound('This chart is not linked to a portal account.');
}

/**
 * Redeems a code for a signed-in portal login: the chart becomes its own. For the portal's
 * redeem call; a wrong, used or expired code is refused alike, so codes cannot be probed.
 */
export function claimInvite(db: Db, code: string, accountId: number): { patientId: number } {
  const row = db
    .prepare("SELECT id, patient_id, expires_at FROM client_invites WHERE code_sha256 = ? AND status = 'pending'")
    .get(sha256Hex(normalize(code))) as { id: number; patient_id: number; expires_at: string } | undefined;
  if (!row || row.expires_at <= new Date().toISOString()) throw new ApiError(400, 'We could not redeem that code.');
  db.transaction(() => {
    db.prepare("UPDATE client_invites SET status = 'claimed', claimed_account_id = ?, claimed_at = ? WHERE id = ?").run(
      accountId,
      new Date().toISOString(),
      row.id,
    );
    linkChart(db, accountId, row.patient_id, true);
  })();
  return { patientId: row.patient_id };
}
