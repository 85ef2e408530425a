import type { FastifyInstance, FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { ApiError, badRequest, bodyOf, conflict, text, unauthorized, publicOrigin } from '../http.js';
import { email, password } from './input.js';
import { countFailedAttempt, createOneTimeToken, peekOneTimeToken, spendAllOf, spendOneTimeToken } from './oneTime.js';
import { DUMMY_HASH, hashPassword, verifyPassword } from './passwords.js';
import { findTherapist, findTherapistByEmail, type TherapistRow, therapistRecord } from './records.js';
import {
  deliverSession,
  endSession,
  issueSession,
  requireAccount,
  revokeAccountSessions,
  rotateSession,
  SESSION_ENDED,
} from './sessions.js';
import { checkSecondFactor } from './twoStep.js';

export const CREDENTIAL_TYPES = ['trainee', 'associate', 'licensed'] as const;
export const DISCIPLINES = ['mft', 'msw', 'counseling', 'psychology', 'other'] as const;

export const LOGIN_REFUSED = 'Invalid email or password.';
export const EMAIL_UNVERIFIED = 'Please verify your email before signing in.';
export const CODE_REFUSED = 'That code did not match. Try again.';
export const MFA_EXPIRED = 'This sign-in attempt has expired. Please sign in again.';
export const VERIFY_LINK_INVALID = 'This verification link is invalid or has expired.';
export const REFERRAL_REFUSED = 'This referral code is not valid or has already been used.';
export const RESET_LINK_INVALID = 'This reset link is invalid or has expired.';

function sendVerification(request: FastifyRequest, row: TherapistRow): void {
  const db = request.server.db;
  spendAllOf(db, 'verify_email', row.id);
  const token = createOneTimeToken(db, 'verify_email', row.id);
  const link = `${publicOrigin(request.server)}/verify-email?token=${encodeURIComponent(token)}`;
  request.server.outbox.send({
    to: row.email,
    subject: 'Verify your Nuvo email',
    text: `Hi ${row.first_name},\n\nConfirm your email address to finish creating your Nuvo account:\n${link}\n\nThe link works once, for 24 hours.`,
    link,
  });
}

function signIn(request: FastifyRequest, reply: FastifyReply, row: TherapistRow): Record<string, unknown> {
  const pair = issueSession(request.server, 'clinician', row.id);
  return deliverSession(request, reply, 'clinician', pair, { therapist: therapistRecord(row, request.server.db) });
}

function currentTherapist(request: FastifyRequest): TherapistRow {
  const row = findTherapist(request.server.db, requireAccount(request, 'clinician'));
  if (!row) throw unauthorized(SESSION_ENDED);
  return row;
}

/**
 * A clinician's code works once: the new account records who referred it and the referrer's code
 * is cleared, so settings mint them a fresh one. A spent or unknown code refuses the whole sign-up
 * rather than creating an account whose referral quietly went nowhere.
 */
function redeemReferral(app: FastifyInstance, code: string, newId: number): void {
  const referrer = app.db.prepare('SELECT id FROM therapists WHERE own_referral_code = ?').pluck().get(code);
  if (typeof referrer !== 'number' || referrer === newId) throw badRequest(REFERRAL_REFUSED);
  app.db.prepare('UPDATE therapists SET own_referral_code = NULL WHERE id = ?').run(referrer);
  app.db.prepare('UPDATE therapists SET referred_by = ? WHERE id = ?').run(referrer, newId);
}

async function register(app: FastifyInstance, request: FastifyRequest, reply: FastifyReply) {
  const fields = bodyOf(request);
  const firstName = text(fields, 'first_name', { max: 100 });
  const lastName = text(fields, 'last_name', { max: 100 });
  if (!firstName) throw badRequest('First name is required.');
  if (!lastName) throw badRequest('Last name is required.');
  const address = email(fields);
  const secret = password(fields);
  const credentialType = text(fields, 'credential_type') || 'licensed';
  if (!(CREDENTIAL_TYPES as readonly string[]).includes(credentialType)) {
    throw badRequest('Choose trainee, associate or licensed.');
  }
  const credentialNumber = text(fields, 'credential_number', { max: 64 });
  if (credentialType !== 'trainee' && !credentialNumber) {
    throw badRequest('License number is required for associate and licensed accounts.');
  }
  const practiceState = text(fields, 'practice_state', { max: 2 }).toUpperCase() || 'CA';
  if (!/^[A-Z]{2}$/.test(practiceState)) throw badRequest('Practice state is required for credential verification.');
  const discipline = text(fields, 'discipline', { max: 32 }) || null;
  if (discipline !== null && !(DISCIPLINES as readonly string[]).includes(discipline)) {
    throw badRequest('Choose a discipline from the list.');
  }
  const boardUrl = text(fields, 'regulatory_board_url', { max: 500 });
  if (boardUrl && !/^https:\/\//.test(boardUrl)) throw badRequest('The board address must start with https://.');

  if (findTherapistByEmail(app.db, address)) {
    throw conflict('EMAIL_TAKEN', 'An account with this email already exists. Sign in instead.');
  }
  const hash = await hashPassword(secret);
  const optional = (key: string, max = 200) => text(fields, key, { max }) || null;
  const referral = text(fields, 'referral_code', { max: 64 }).toUpperCase();
  let row: TherapistRow;
  const create = app.db.transaction(() => {
    const result = app.db
      .prepare(
        `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, credential_number,
           school_email, discipline, practice_state, regulatory_board, regulatory_board_url, preferred_timezone,
           referral_code, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        address,
        hash,
        firstName,
        lastName,
        credentialType,
        credentialNumber || null,
        optional('school_email', 254),
        discipline,
        practiceState,
        optional('regulatory_board'),
        boardUrl || null,
        optional('preferred_timezone', 64),
        referral || null,
        new Date().toISOString(),
      );
    const id = Number(result.lastInsertRowid);
    if (referral) redeemReferral(app, referral, id);
    return findTherapist(app.db, id) as TherapistRow;
  });
  try {
    row = create();
  } catch (error) {
    // Two sign-ups with one address at once: the second loses on the unique index.
    if ((error as { code?: string }).code === 'SQLITE_CONSTRAINT_UNIQUE') {
      throw conflict('EMAIL_TAKEN', 'An account with this email already exists. Sign in instead.');
    }
    throw error;
  }
  sendVerification(request, row);
  return reply.code(201).send({ ok: true, email: row.email });
}

export const authRoutes: FastifyPluginAsync = async (app) => {
  app.post('/auth/register', (request, reply) => register(app, request, reply));

  // Answers the same whether or not the address has an account, so it reveals none.
  app.post('/auth/resend-verification', async (request) => {
    const row = findTherapistByEmail(app.db, email(bodyOf(request)));
    if (row && row.email_verified_at === null) sendVerification(request, row);
    return { ok: true };
  });

  app.post('/auth/verify-email', async (request, reply) => {
    const token = text(bodyOf(request), 'token', { max: 200 });
    const id = peekOneTimeToken(app.db, 'verify_email', token);
    const row = id === null ? undefined : findTherapist(app.db, id);
    if (!row) throw badRequest(VERIFY_LINK_INVALID);
    spendOneTimeToken(app.db, token);
    app.db
      .prepare('UPDATE therapists SET email_verified_at = COALESCE(email_verified_at, ?) WHERE id = ?')
      .run(new Date().toISOString(), row.id);
    return signIn(request, reply, findTherapist(app.db, row.id) as TherapistRow);
  });

  app.post('/auth/login', async (request, reply) => {
    const fields = bodyOf(request);
    const address = email(fields);
    const secret = password(fields, { checkLength: false });
    const attempt = app.signInThrottle.reservePassword('clinician', address, request.ip);
    const row = findTherapistByEmail(app.db, address);
    const matches = await verifyPassword(secret, row?.password_hash ?? DUMMY_HASH);
    if (!row || !matches) throw unauthorized(LOGIN_REFUSED);
    attempt.succeeded();
    if (row.email_verified_at === null) throw new ApiError(403, EMAIL_UNVERIFIED, { code: 'EMAIL_UNVERIFIED' });
    if (row.totp_secret !== null) {
      return { requires_mfa: true, mfa_token: createOneTimeToken(app.db, 'mfa_login', row.id) };
    }
    return signIn(request, reply, row);
  });

  app.post('/auth/mfa/login-verify', async (request, reply) => {
    const fields = bodyOf(request);
    const mfaToken = text(fields, 'mfa_token', { max: 200 });
    const code = text(fields, 'token_or_backup_code', { max: 32 });
    const id = peekOneTimeToken(app.db, 'mfa_login', mfaToken);
    const row = id === null ? undefined : findTherapist(app.db, id);
    if (!row || row.totp_secret === null) throw unauthorized(MFA_EXPIRED);
    // Counted per account, not per attempt: a fresh attempt is only a password away.
    const attempt = app.signInThrottle.reserveTwoStep(row.id);
    if (!checkSecondFactor(app.db, row.id, row.totp_secret, code)) {
      countFailedAttempt(app.db, mfaToken);
      throw badRequest(CODE_REFUSED);
    }
    attempt.succeeded();
    spendOneTimeToken(app.db, mfaToken);
    return signIn(request, reply, row);
  });

  app.post('/auth/refresh', async (request, reply) => {
    const { pair } = rotateSession(request, 'clinician');
    return deliverSession(request, reply, 'clinician', pair, { ok: true });
  });

  app.get('/auth/me', async (request) => therapistRecord(currentTherapist(request), app.db));

  app.post('/auth/logout', async (request, reply) => {
    endSession(request, reply, 'clinician');
    return { ok: true };
  });

  app.post('/auth/forgot-password', async (request) => {
    const row = findTherapistByEmail(app.db, email(bodyOf(request)));
    if (row) {
      spendAllOf(app.db, 'reset_password', row.id);
      const token = createOneTimeToken(app.db, 'reset_password', row.id);
      const link = `${publicOrigin(request.server)}/reset-password?token=${encodeURIComponent(token)}`;
      app.outbox.send({
        to: row.email,
        subject: 'Reset your Nuvo password',
        text: `Hi ${row.first_name},\n\nChoose a new password here:\n${link}\n\nThe link works once, for one hour. If you did not ask for it, ignore this message.`,
        link,
      });
    }
    return { ok: true };
  });

  app.post('/auth/reset-password', async (request) => {
    const fields = bodyOf(request);
    const token = text(fields, 'token', { max: 200 });
    const secret = password(fields);
    const id = peekOneTimeToken(app.db, 'reset_password', token);
    if (id === null) throw badRequest(RESET_LINK_INVALID);
    const hash = await hashPassword(secret);
    app.db.transaction(() => {
      spendOneTimeToken(app.db, token);
      // Following the emailed link proves the mailbox as well as verification would.
      app.db
        .prepare(
          'UPDATE therapists SET password_hash = ?, email_verified_at = COALESCE(email_verified_at, ?) WHERE id = ?',
        )
        .run(hash, new Date().toISOString(), id);
      revokeAccountSessions(app, 'clinician', id);
    })();
    const owner = findTherapist(app.db, id);
    if (owner) app.signInThrottle.accountRecovered('clinician', owner.email, id);
    return { ok: true };
  });

  // Identity providers need client ids from a real deployment; the stand-in offers none.
  app.get('/auth/oauth/config', async () => ({
    google: { enabled: false, client_id: null },
    apple: { enabled: false, client_id: null, redirect_uri: null },
  }));

  app.post<{ Params: { provider: string } }>('/auth/oauth/:provider', async () => {
    throw new ApiError(503, 'Sign-in with this provider is not available on this service.');
  });
};
