import type { FastifyPluginAsync } from 'fastify';
import { email as emailField, password as passwordField } from '../auth/input.js';
import { hashPassword, sha256, verifyPassword } from '../auth/passwords.js';
import { type SimpleAccountRow, simpleRecord } from '../auth/records.js';
import {
  currentFamily,
  deliverSession,
  issueSession,
  requireAccount,
  requireClinician,
  revokeAccountSessions,
} from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, idParam, notFound, publicOrigin, text } from '../http.js';
import { HourlyLimit } from '../rateLimit.js';
import { createLink, LINK_INVALID, RESET_INVALID, spendLink } from './tokens.js';

export const RECOVERY_SENT = 'If a client portal account exists for that email, we sent a secure recovery link.';
export const MAGIC_SENT = 'If a client portal account exists for that email, we sent a new sign-in link.';

/** Magic links, password recovery and the signed-in client's own account page. */
export const clientSignInRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const mailLimit = new HourlyLimit(5, 'Too many requests from this connection. Wait an hour and try again.');
  const accountByEmail = (address: string) =>
    db.prepare('SELECT * FROM client_accounts WHERE email = ?').get(address) as SimpleAccountRow | undefined;
  const accountById = (id: number) =>
    db.prepare('SELECT * FROM client_accounts WHERE id = ?').get(id) as SimpleAccountRow | undefined;
  const origin = () => publicOrigin(app);

  const mailMagicLink = (account: SimpleAccountRow) => {
    const link = `${origin()}/client/magic?token=${encodeURIComponent(createLink(db, 'magic', account.id))}`;
    app.outbox.send({
      to: account.email,
      subject: 'Your sign-in link for the client portal',
      text: `Sign in to your client portal here:\n${link}\n\nThe link works once, for 30 minutes.`,
      link,
    });
  };

  // The clinician sends a sign-in link to the portal account of a chart they keep.
  app.post('/patients/:id/client-portal/magic-link', async (request) => {
    const therapistId = requireClinician(request);
    const patientId = idParam(request);
    const owner = db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId);
    if (owner !== therapistId) throw notFound('Client not found.');
    const accounts = db
      .prepare(
        `SELECT a.* FROM client_accounts a JOIN client_portal_charts c ON c.account_id = a.id
         WHERE c.patient_id = ? ORDER BY c.is_home DESC, a.id`,
      )
      .all(patientId) as SimpleAccountRow[];
    if (accounts.length === 0)
      throw badRequest('This client has no portal account yet. Give them an invite code first.');
    accounts.forEach(mailMagicLink);
    return { ok: true, sent: accounts.length };
  });

  // "Send me a new link", from the page of a spent or expired one: the answer never says whether the email has an account.
  app.post('/client-auth/magic-link/request', async (request) => {
    mailLimit.take(request.ip);
    const account = accountByEmail(emailField(bodyOf(request)));
    if (account) mailMagicLink(account);
    return { message: MAGIC_SENT };
  });

  app.post('/client-auth/magic-link/verify', async (request, reply) => {
    const accountId = spendLink(db, 'magic', text(bodyOf(request), 'token', { max: 200 }));
    const account = accountId === null ? undefined : accountById(accountId);
    if (!account) throw new ApiError(410, LINK_INVALID);
    return deliverSession(request, reply, 'client', issueSession(app, 'client', account.id), {
      client: simpleRecord(account),
    });
  });

  app.post('/client-auth/forgot-password', async (request) => {
    mailLimit.take(request.ip);
    const account = accountByEmail(emailField(bodyOf(request)));
    if (account) {
      const link = `${origin()}/client/reset-password?token=${encodeURIComponent(createLink(db, 'reset', account.id))}`;
      app.outbox.send({
        to: account.email,
        subject: 'Reset your client portal password',
        text: `Choose a new password here:\n${link}\n\nThe link works once, for one hour. If you did not ask for it, ignore this message.`,
        link,
      });
    }
    return { message: RECOVERY_SENT };
  });

  app.post('/client-auth/reset-password', async (request) => {
    const fields = bodyOf(request);
    const secret = passwordField(fields);
    const hash = await hashPassword(secret);
    const accountId = spendLink(db, 'reset', text(fields, 'token', { max: 200 }));
    if (accountId === null) throw new ApiError(410, RESET_INVALID);
    db.prepare('UPDATE client_accounts SET password_hash = ? WHERE id = ?').run(hash, accountId);
    revokeAccountSessions(app, 'client', accountId);
    const account = accountById(accountId);
    if (account) app.signInThrottle.accountRecovered('client', account.email, accountId);
    return { message: 'Your password has been changed. Sign in with the new one.' };
  });

  app.get('/client-auth/account/sessions', async (request) => {
    const accountId = requireAccount(request, 'client');
    const family = currentFamily(request, 'client');
    const rows = db
      .prepare(
        `SELECT family, min(expires_at) AS expires_at FROM auth_tokens
         WHERE realm = 'client' AND account_id = ? AND kind = 'refresh' AND revoked_at IS NULL AND expires_at > ?
         GROUP BY family ORDER BY expires_at DESC`,
      )
      .all(accountId, Date.now()) as { family: string; expires_at: number }[];
    const ttl = app.config.refreshTtlSeconds * 1000;
    return {
      sessions: rows.map((row) => ({
        id: sha256(row.family).slice(0, 12),
        created_at: new Date(row.expires_at - ttl).toISOString(),
        current: row.family === family,
      })),
    };
  });

  app.post('/client-auth/account/change-password', async (request) => {
    const accountId = requireAccount(request, 'client');
    const fields = bodyOf(request);
    const account = accountById(accountId);
    const current = text(fields, 'current_password', { max: 1024, trim: false });
    if (!account || !(await verifyPassword(current, account.password_hash))) {
      throw badRequest('Your current password is not right.');
    }
    const next = passwordField({ password: fields.new_password });
    db.prepare('UPDATE client_accounts SET password_hash = ? WHERE id = ?').run(await hashPassword(next), accountId);
    return { ok: true };
  });

  app.post('/client-auth/account/sign-out-everywhere', async (request) => {
    const accountId = requireAccount(request, 'client');
    const family = currentFamily(request, 'client');
    db.prepare(
      `UPDATE auth_tokens SET revoked_at = ? WHERE realm = 'client' AND account_id = ? AND revoked_at IS NULL AND family IS NOT ?`,
    ).run(Date.now(), accountId, family);
    return { message: 'Signed out of every other device.' };
  });
};
