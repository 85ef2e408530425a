import type { FastifyInstance, FastifyPluginAsync, FastifyRequest } from 'fastify';
import { email as emailField, password as passwordField } from '../auth/input.js';
import { hashPassword, randomToken, verifyPassword } from '../auth/passwords.js';
import { type SimpleAccountRow, simpleRecord } from '../auth/records.js';
import { deliverSession, issueSession, requireClinician } from '../auth/sessions.js';
import type { Db } from '../db.js';
import {
  ApiError,
  badRequest,
  bodyOf,
  type Fields,
  forbidden,
  idField,
  idParam,
  notFound,
  queryOf,
  text,
} from '../http.js';
import { HourlyLimit } from '../rateLimit.js';
import { linkChart } from './charts.js';
import { codeDigest, INVITE_INVALID, INVITE_TTL_DAYS, linkDigest, newInviteCode, normalizeCode } from './tokens.js';

interface InviteRow {
  id: number;
  therapist_id: number;
  patient_id: number;
  code_hint: string;
  status: string;
  expires_at: string;
  claimed_email: string | null;
  claimed_at: string | null;
  created_at: string;
}

export const INVITES_LIMITED = 'Invite-code generation stays limited to associate and licensed clinician accounts.';
const TERMS_REQUIRED = 'Accept the portal terms to continue.';
const WRONG_CODE = 'That code does not look right. It should look like NUVO-XXXX-XXXX.';

/** What the clinician sees of an invite: the code itself only once, in the answer that made it. */
function inviteView(row: InviteRow, now = new Date().toISOString()): Fields {
  const expired = row.status === 'pending' && row.expires_at <= now;
  return {
    id: row.id,
    patient_id: row.patient_id,
    code: row.code_hint,
    status: expired ? 'expired' : row.status,
    expires_at: row.expires_at,
    claimed_email: row.claimed_email,
    claimed_at: row.claimed_at,
    created_at: row.created_at,
  };
}

function ownedPatient(db: Db, therapistId: number, patientId: number): void {
  const owner = db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId);
  if (owner !== therapistId) throw notFound('Client not found.');
}

/** Makes an invite and answers its plain code and link token, which are never stored. */
export function createInvite(
  db: Db,
  therapistId: number,
  patientId: number,
): { row: InviteRow; code: string; token: string } {
  ownedPatient(db, therapistId, patientId);
  const code = newInviteCode();
  const token = randomToken();
  const at = new Date();
  const expires = new Date(at.getTime() + INVITE_TTL_DAYS * 86_400_000).toISOString();
  // One live invite per chart: a new code retires the old one.
  db.prepare("UPDATE client_portal_invites SET status = 'revoked' WHERE patient_id = ? AND status = 'pending'").run(
    patientId,
  );
  const id = db
    .prepare(
      `INSERT INTO client_portal_invites (therapist_id, patient_id, code_digest, link_digest, code_hint, expires_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      patientId,
      codeDigest(code),
      linkDigest(token),
      `NUVO-…-${code.slice(-4)}`,
      expires,
      at.toISOString(),
    ).lastInsertRowid;
  const row = db.prepare('SELECT * FROM client_portal_invites WHERE id = ?').get(id) as InviteRow;
  return { row, code, token };
}

/** The pending, unexpired invite a typed code or a link token names, or the sentence why not. */
function liveInvite(db: Db, secret: { token?: string; code?: string }): InviteRow {
  const byLink = secret.token
    ? (db.prepare('SELECT * FROM client_portal_invites WHERE link_digest = ?').get(linkDigest(secret.token)) as
        InviteRow | undefined)
    : undefined;
  const typed = secret.code ?? secret.token ?? '';
  const byCode =
    !byLink && normalizeCode(typed).length === 8
      ? (db.prepare('SELECT * FROM client_portal_invites WHERE code_digest = ?').get(codeDigest(typed)) as
          InviteRow | undefined)
      : undefined;
  const row = byLink ?? byCode;
  if (!row) throw new ApiError(404, secret.token && !secret.code ? INVITE_INVALID : WRONG_CODE);
  if (row.status !== 'pending' || row.expires_at <= new Date().toISOString()) throw new ApiError(410, INVITE_INVALID);
  return row;
}

function chartEmail(db: Db, patientId: number): string {
  const fields = JSON.parse(
    (db.prepare('SELECT fields FROM patients WHERE id = ?').pluck().get(patientId) as string | undefined) ?? '{}',
  ) as Fields;
  return typeof fields.email === 'string' ? fields.email.trim().toLowerCase() : '';
}

/**
 * Claims an invite for an account: a new one, or an existing one that proves its password (a
 * parent adding a child's chart to the portal they already have). The claim and the link happen
 * together or not at all, so a code is never spent without opening the chart.
 */
async function claim(
  app: FastifyInstance,
  invite: InviteRow,
  input: { email: string; password: string; displayName: string },
): Promise<SimpleAccountRow> {
  const db = app.db;
  const existing = db.prepare('SELECT * FROM client_accounts WHERE email = ?').get(input.email) as
    SimpleAccountRow | undefined;
  if (existing && !(await verifyPassword(input.password, existing.password_hash))) {
    throw new ApiError(409, 'A portal account already uses that email. Enter its password to add this chart to it.');
  }
  const hash = existing ? null : await hashPassword(input.password);
  const at = new Date().toISOString();
  return db.transaction(() => {
    // Spent inside the transaction and only if still pending: two tabs cannot both claim it.
    const spent = db
      .prepare(
        "UPDATE client_portal_invites SET status = 'claimed', claimed_at = ?, claimed_email = ? WHERE id = ? AND status = 'pending'",
      )
      .run(at, input.email, invite.id);
    if (spent.changes !== 1) throw new ApiError(410, INVITE_INVALID);
    const accountId =
      existing?.id ??
      Number(
        db
          .prepare('INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, ?, ?, ?)')
          .run(input.email, hash, input.displayName || input.email, at).lastInsertRowid,
      );
    db.prepare('UPDATE client_portal_invites SET claimed_account_id = ? WHERE id = ?').run(accountId, invite.id);
    const hasHome = db
      .prepare('SELECT 1 FROM client_portal_charts WHERE account_id = ? AND is_home = 1')
      .get(accountId);
    linkChart(db, accountId, invite.patient_id, !hasHome);
    return db.prepare('SELECT * FROM client_accounts WHERE id = ?').get(accountId) as SimpleAccountRow;
  })();
}

function requireTerms(fields: Fields): void {
  if (fields.accepted_terms !== true) throw badRequest(TERMS_REQUIRED);
}

/** The clinician's invite calls and the client's two ways of using one (link or typed code). */
export const inviteRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  // Wrong codes are guesses: an address gets a few dozen tries an hour, whatever the outcome.
  const guesses = new HourlyLimit(30, 'Too many tries from this connection. Wait an hour and try again.');

  app.get('/client-invites', async (request) => {
    const therapistId = requireClinician(request);
    const patientId = Number(queryOf(request).patient_id);
    if (!Number.isInteger(patientId) || patientId < 1) throw badRequest('Name the client.');
    ownedPatient(db, therapistId, patientId);
    const rows = db
      .prepare('SELECT * FROM client_portal_invites WHERE patient_id = ? ORDER BY created_at DESC, id DESC')
      .all(patientId) as InviteRow[];
    // The login the chart is already linked to, if any: the chart's invite panel shows it instead of a code.
    const linked = db
      .prepare(
        `SELECT a.email, c.created_at FROM client_portal_charts c JOIN client_accounts a ON a.id = c.account_id
          WHERE c.patient_id = ? AND c.is_home = 1 LIMIT 1`,
      )
      .get(patientId) as { email: string; created_at: string } | undefined;
    return {
      invites: rows.map((r) => inviteView(r)),
      linked: linked ? { claimed_email: linked.email, claimed_at: linked.created_at } : null,
    };
  });

  app.post('/client-invites', async (request) => {
    const therapistId = requireClinician(request);
    const credential = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(therapistId);
    if (credential === 'trainee') throw forbidden(INVITES_LIMITED);
    const { row, code, token } = createInvite(db, therapistId, idField(bodyOf(request), 'patient_id'));
    return { invite: { ...inviteView(row), code }, link_token: token };
  });

  app.delete('/client-invites/:inviteId', async (request) => {
    const therapistId = requireClinician(request);
    const done = db
      .prepare(
        "UPDATE client_portal_invites SET status = 'revoked' WHERE id = ? AND therapist_id = ? AND status = 'pending'",
      )
      .run(idParam(request, 'inviteId'), therapistId);
    if (done.changes !== 1) throw notFound('That invite is not pending.');
    return { ok: true };
  });

  app.post('/client-invites/unlink', async (request) => {
    const therapistId = requireClinician(request);
    const patientId = idField(bodyOf(request), 'patient_id');
    ownedPatient(db, therapistId, patientId);
    db.transaction(() => {
      db.prepare('DELETE FROM client_portal_charts WHERE patient_id = ?').run(patientId);
      db.prepare(
        "UPDATE client_portal_invites SET status = 'unlinked' WHERE patient_id = ? AND status = 'claimed'",
      ).run(patientId);
    })();
    return { ok: true };
  });

  const signIn = (request: FastifyRequest, reply: Parameters<typeof deliverSession>[1], account: SimpleAccountRow) =>
    deliverSession(request, reply, 'client', issueSession(app, 'client', account.id), {
      client: simpleRecord(account),
    });

  app.post('/client-auth/accept-invite', async (request, reply) => {
    guesses.take(request.ip);
    const fields = bodyOf(request);
    requireTerms(fields);
    const token = text(fields, 'token', { max: 200 });
    const code = text(fields, 'code', { max: 40 });
    if (!token && !code) throw badRequest('Enter the code from your clinician.');
    const invite = liveInvite(db, { token: token || undefined, code: code || undefined });
    const address =
      typeof fields.email === 'string' && fields.email.trim() ? emailField(fields) : chartEmail(db, invite.patient_id);
    if (!address) throw badRequest('Enter your email address.');
    const account = await claim(app, invite, {
      email: address,
      password: passwordField(fields),
      displayName: text(fields, 'display_name', { max: 120 }),
    });
    return signIn(request, reply, account);
  });

  app.post('/client-auth/redeem', async (request, reply) => {
    guesses.take(request.ip);
    const fields = bodyOf(request);
    requireTerms(fields);
    const code = text(fields, 'code', { max: 40 });
    if (!/^[A-Z0-9]{8}$/.test(normalizeCode(code))) throw badRequest(WRONG_CODE);
    const address = emailField(fields);
    const secret = passwordField(fields);
    const invite = liveInvite(db, { code });
    const name = [text(fields, 'first_name', { max: 80 }), text(fields, 'last_name', { max: 80 })]
      .filter(Boolean)
      .join(' ');
    const account = await claim(app, invite, { email: address, password: secret, displayName: name });
    return signIn(request, reply, account);
  });
};
