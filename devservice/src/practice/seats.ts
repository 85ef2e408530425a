import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, forbidden, notFound } from '../http.js';
import { randomToken, sha256 } from '../auth/passwords.js';
import { logActivity } from './activity.js';
import { consoleMembership, type MemberRole, OWNER_ONLY } from './store.js';

export const INVITATION_GONE = 'This invitation is no longer available.';
export const SEATS_FULL =
  'Every seat in this practice is taken. Ask the owner to add a seat, then open this link again.';
export const ALREADY_IN_A_PRACTICE = 'This account already belongs to a practice.';
export const ACCOUNT_EXISTS = 'An account with this email already exists. Sign in first, then open this link again.';
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const INVITE_ROLES = new Set<MemberRole>(['clinician', 'supervisor', 'admin']);

interface InvitationRow {
  id: number;
  practice_id: number;
  email: string;
  role: MemberRole;
  status: string;
  accepted_by: number | null;
}

const findInvitation = (db: Db, token: string) =>
  db.prepare('SELECT * FROM practice_invitations WHERE token_hash = ?').get(sha256(token)) as InvitationRow | undefined;

/** Seats in use: every active member holds one; an invitation holds none until it is accepted. */
export function seatUsage(db: Db, practiceId: number): { seats: number; used: number } {
  const seats = db.prepare('SELECT seats FROM practices WHERE id = ?').pluck().get(practiceId) as number;
  const used = db
    .prepare("SELECT count(*) FROM practice_members WHERE practice_id = ? AND status = 'active'")
    .pluck()
    .get(practiceId) as number;
  return { seats, used };
}

/** The owner invites someone by e-mail; the token goes out in the link and is never stored. */
export function invite(db: Db, ownerId: number, fields: Record<string, unknown>): { id: number; token: string } {
  const owner = consoleMembership(db, ownerId);
  if (owner.role !== 'owner') throw forbidden(OWNER_ONLY);
  const email = typeof fields.email === 'string' ? fields.email.trim().toLowerCase() : '';
  if (!EMAIL.test(email) || email.length > 200) throw badRequest('Enter a valid email address.');
  const role = fields.role as MemberRole;
  if (!INVITE_ROLES.has(role)) throw badRequest('Choose Clinician, Supervisor or Admin.');
  const member = db
    .prepare(
      `SELECT 1 FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
       WHERE m.practice_id = ? AND m.status = 'active' AND t.email = ? COLLATE NOCASE`,
    )
    .get(owner.practice_id, email);
  if (member) throw conflict('ALREADY_MEMBER', 'That person already holds a seat in this practice.');
  const token = randomToken();
  const id = Number(
    db
      .prepare(
        `INSERT INTO practice_invitations (practice_id, token_hash, email, role, invited_by, created_at)
         VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(owner.practice_id, sha256(token), email, role, ownerId, new Date().toISOString()).lastInsertRowid,
  );
  logActivity(db, owner.practice_id, ownerId, 'seat_invited', `Invited ${email} as ${role}.`);
  return { id, token };
}

/** What the join page shows before anyone accepts. */
export function invitationDetails(db: Db, token: string): Record<string, unknown> {
  const row = findInvitation(db, token);
  if (!row || row.status !== 'pending') throw new ApiError(410, INVITATION_GONE);
  const practice = db.prepare('SELECT name FROM practices WHERE id = ?').pluck().get(row.practice_id) as string;
  const usage = seatUsage(db, row.practice_id);
  const account = db.prepare('SELECT 1 FROM therapists WHERE email = ? COLLATE NOCASE').get(row.email);
  return {
    practice_name: practice,
    email: row.email,
    role: row.role,
    seats: usage.seats,
    seats_left: Math.max(0, usage.seats - usage.used),
    account_exists: account !== undefined,
  };
}

/** Keeps each member's account in step with the practice's size (the client's workspace rules read it). */
function syncMemberCounts(db: Db, practiceId: number): void {
  const { used } = seatUsage(db, practiceId);
  db.prepare(
    `UPDATE therapists SET practice_member_count = ?, group_practice_enabled = CASE WHEN ? > 1 THEN 1 ELSE group_practice_enabled END
     WHERE id IN (SELECT therapist_id FROM practice_members WHERE practice_id = ? AND status = 'active')`,
  ).run(used, used, practiceId);
}

/**
 * Takes a seat with an invitation. The seat check and the insert run in one immediate
 * transaction, so two joins racing for the last seat, or the same link opened twice, can never
 * seat more people than the practice has; the loser is told why. Joining twice with the same
 * account is answered as the first join was.
 */
export function join(
  db: Db,
  token: string,
  accountId: number | null,
  newAccount?: () => number,
): { practice_id: number; role: MemberRole; therapist_id: number } {
  return db
    .transaction(() => {
      const row = findInvitation(db, token);
      if (!row) throw new ApiError(410, INVITATION_GONE);
      if (row.status === 'accepted' && accountId !== null && row.accepted_by === accountId) {
        return { practice_id: row.practice_id, role: row.role, therapist_id: accountId };
      }
      if (row.status !== 'pending') throw new ApiError(410, INVITATION_GONE);
      let therapistId: number;
      if (accountId !== null) {
        const email = db.prepare('SELECT email FROM therapists WHERE id = ?').pluck().get(accountId) as string;
        if (email.toLowerCase() !== row.email.toLowerCase()) {
          throw forbidden(`This invitation is for ${row.email}. Sign out, then set it up with that email.`);
        }
        const elsewhere = db
          .prepare("SELECT 1 FROM practice_members WHERE therapist_id = ? AND status <> 'removed'")
          .get(accountId);
        if (elsewhere) throw conflict('ALREADY_IN_A_PRACTICE', ALREADY_IN_A_PRACTICE);
        therapistId = accountId;
      } else {
        if (!newAccount) throw notFound(INVITATION_GONE);
        const exists = db.prepare('SELECT 1 FROM therapists WHERE email = ? COLLATE NOCASE').get(row.email);
        if (exists) throw conflict('ACCOUNT_EXISTS', ACCOUNT_EXISTS);
      }
      const { seats, used } = seatUsage(db, row.practice_id);
      if (used >= seats) {
        logActivity(db, row.practice_id, null, 'seat_refused', `No seat left for ${row.email}.`, 'refused');
        throw conflict('SEATS_FULL', SEATS_FULL);
      }
      if (accountId === null) therapistId = newAccount!();
      db.prepare(
        `INSERT INTO practice_members (practice_id, therapist_id, role, joined_at) VALUES (?, ?, ?, ?)
         ON CONFLICT (practice_id, therapist_id) DO UPDATE SET status = 'active', role = excluded.role, joined_at = excluded.joined_at`,
      ).run(row.practice_id, therapistId!, row.role, new Date().toISOString());
      db.prepare(
        "UPDATE practice_invitations SET status = 'accepted', accepted_by = ?, accepted_at = ? WHERE id = ?",
      ).run(therapistId!, new Date().toISOString(), row.id);
      db.prepare('UPDATE therapists SET practice_role = ? WHERE id = ?').run(row.role, therapistId!);
      syncMemberCounts(db, row.practice_id);
      logActivity(db, row.practice_id, therapistId!, 'seat_joined', `${row.email} joined as ${row.role}.`);
      return { practice_id: row.practice_id, role: row.role, therapist_id: therapistId! };
    })
    .immediate();
}

/** The owner frees a seat; the owner's own seat is not theirs to revoke here. */
export function revokeSeat(db: Db, ownerId: number, therapistId: number): void {
  const owner = consoleMembership(db, ownerId);
  if (owner.role !== 'owner') throw forbidden(OWNER_ONLY);
  if (therapistId === ownerId) throw badRequest('The owner keeps their own seat.');
  const changed = db
    .prepare(
      "UPDATE practice_members SET status = 'removed' WHERE practice_id = ? AND therapist_id = ? AND status = 'active'",
    )
    .run(owner.practice_id, therapistId).changes;
  if (changed === 0) throw notFound('That seat is not part of this practice.');
  db.prepare('UPDATE therapists SET practice_role = NULL, practice_member_count = 1 WHERE id = ?').run(therapistId);
  syncMemberCounts(db, owner.practice_id);
  logActivity(db, owner.practice_id, ownerId, 'seat_revoked', 'A seat was revoked.');
}

/** Invitations still waiting, for the owner's seat table. */
export function pendingInvitations(db: Db, practiceId: number): Record<string, unknown>[] {
  return db
    .prepare(
      `SELECT id, email, role, created_at FROM practice_invitations WHERE practice_id = ? AND status = 'pending'
       ORDER BY created_at DESC, id DESC`,
    )
    .all(practiceId) as Record<string, unknown>[];
}
