import type { FastifyPluginAsync } from 'fastify';
import { email, password } from './input.js';
import { DUMMY_HASH, verifyPassword } from './passwords.js';
import { type SimpleAccountRow, simpleRecord } from './records.js';
import {
  deliverSession,
  endSession,
  issueSession,
  type Realm,
  requireAccount,
  rotateSession,
  SESSION_ENDED,
} from './sessions.js';
import { bodyOf, unauthorized } from '../http.js';
import { LOGIN_REFUSED } from './routes.js';

interface RealmPaths {
  realm: Exclude<Realm, 'clinician'>;
  table: 'admins' | 'client_accounts';
  /** Key of the record in the sign-in answer. */
  recordKey: 'admin' | 'client';
  login: string;
  refresh: string;
  me: string;
  logout: string;
}

/** Sign-in, refresh, session query and sign-out of a realm whose accounts have only a password. */
function passwordRealm(paths: RealmPaths): FastifyPluginAsync {
  return async (app) => {
    const byEmail = (address: string) =>
      app.db.prepare(`SELECT * FROM ${paths.table} WHERE email = ?`).get(address) as SimpleAccountRow | undefined;
    const byId = (id: number) =>
      app.db.prepare(`SELECT * FROM ${paths.table} WHERE id = ?`).get(id) as SimpleAccountRow | undefined;

    app.post(paths.login, async (request, reply) => {
      const fields = bodyOf(request);
      const address = email(fields);
      const secret = password(fields, { checkLength: false });
      const attempt = app.signInThrottle.reservePassword(paths.realm, address, request.ip);
      const row = byEmail(address);
      const matches = await verifyPassword(secret, row?.password_hash ?? DUMMY_HASH);
      if (!row || !matches) throw unauthorized(LOGIN_REFUSED);
      attempt.succeeded();
      const pair = issueSession(app, paths.realm, row.id);
      return deliverSession(request, reply, paths.realm, pair, { [paths.recordKey]: simpleRecord(row) });
    });

    app.post(paths.refresh, async (request, reply) => {
      const { pair } = rotateSession(request, paths.realm);
      return deliverSession(request, reply, paths.realm, pair, { ok: true });
    });

    app.get(paths.me, async (request) => {
      const row = byId(requireAccount(request, paths.realm));
      if (!row) throw unauthorized(SESSION_ENDED);
      return simpleRecord(row);
    });

    app.post(paths.logout, async (request, reply) => {
      endSession(request, reply, paths.realm);
      return { ok: true };
    });
  };
}

export const adminAuthRoutes = passwordRealm({
  realm: 'admin',
  table: 'admins',
  recordKey: 'admin',
  login: '/auth/admin-login',
  refresh: '/auth/admin-refresh',
  me: '/auth/admin-me',
  logout: '/auth/admin-logout',
});

export const clientAuthRoutes = passwordRealm({
  realm: 'client',
  table: 'client_accounts',
  recordKey: 'client',
  login: '/client-auth/login',
  refresh: '/client-auth/refresh',
  me: '/client-auth/me',
  logout: '/client-auth/logout',
});
