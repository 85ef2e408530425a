import { randomUUID } from 'node:crypto';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { forbidden, publicOrigin, unauthorized } from '../http.js';
import { randomToken, sha256 } from './passwords.js';
import { isStaffAccount } from './records.js';

export type Realm = 'clinician' | 'admin' | 'client';

interface RealmCookies {
  access: string;
  refresh: string;
  /** The refresh cookie goes only to the realm's refresh and sign-out calls. */
  refreshPath: string;
}

export const REALM_COOKIES: Record<Realm, RealmCookies> = {
  clinician: { access: 'nuvo_session', refresh: 'nuvo_refresh', refreshPath: '/api/auth' },
  admin: { access: 'nuvo_admin_session', refresh: 'nuvo_admin_refresh', refreshPath: '/api/auth' },
  client: { access: 'nuvo_client_session', refresh: 'nuvo_client_refresh', refreshPath: '/api/client-auth' },
};

export const SESSION_ENDED = 'Your session has ended. Please sign in again.';

export interface TokenPair {
  token: string;
  refresh_token: string;
}

const now = () => Date.now();

/**
 * Token mode: the desktop host (cross-origin from its own scheme) or any caller that already
 * speaks bearer. Everyone else is a browser tab on this origin and gets HttpOnly cookies, so the
 * tokens never reach page script there.
 */
export function isTokenMode(request: FastifyRequest): boolean {
  const origin = request.headers.origin;
  if (origin !== undefined && origin === request.server.config.desktopOrigin) return true;
  return request.headers.authorization !== undefined || request.headers['x-refresh-token'] !== undefined;
}

export function issueSession(
  app: FastifyInstance,
  realm: Realm,
  accountId: number,
  family: string = randomUUID(),
): TokenPair {
  const token = randomToken();
  const refresh = randomToken();
  const insert = app.db.prepare(
    'INSERT INTO auth_tokens (token_hash, kind, realm, account_id, family, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
  );
  const t = now();
  insert.run(sha256(token), 'access', realm, accountId, family, t + app.config.accessTtlSeconds * 1000);
  insert.run(sha256(refresh), 'refresh', realm, accountId, family, t + app.config.refreshTtlSeconds * 1000);
  return { token, refresh_token: refresh };
}

interface TokenRow {
  kind: string;
  realm: string;
  account_id: number;
  family: string;
  expires_at: number;
  revoked_at: number | null;
}

function lookup(app: FastifyInstance, token: string): TokenRow | undefined {
  return app.db
    .prepare('SELECT kind, realm, account_id, family, expires_at, revoked_at FROM auth_tokens WHERE token_hash = ?')
    .get(sha256(token)) as TokenRow | undefined;
}

function bearer(request: FastifyRequest): string | undefined {
  const header = request.headers.authorization;
  if (!header) return undefined;
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  return match?.[1];
}

function presentedAccessToken(request: FastifyRequest, realm: Realm): string | undefined {
  return bearer(request) ?? request.cookies[REALM_COOKIES[realm].access] ?? undefined;
}

function presentedRefreshToken(request: FastifyRequest, realm: Realm): string | undefined {
  const header = request.headers['x-refresh-token'];
  const fromHeader = Array.isArray(header) ? header[0] : header;
  if (fromHeader) return fromHeader;
  return request.cookies[REALM_COOKIES[realm].refresh] ?? undefined;
}

/** The signed-in account of a realm, or null. */
export function currentAccountId(request: FastifyRequest, realm: Realm): number | null {
  const token = presentedAccessToken(request, realm);
  if (!token) return null;
  const row = lookup(request.server, token);
  if (!row || row.kind !== 'access' || row.realm !== realm || row.revoked_at !== null || row.expires_at <= now()) {
    return null;
  }
  return row.account_id;
}

/** The session family of the presented access token, so "sign out everywhere else" can spare it. */
export function currentFamily(request: FastifyRequest, realm: Realm): string | null {
  const token = presentedAccessToken(request, realm);
  const row = token ? lookup(request.server, token) : undefined;
  return row && row.realm === realm ? row.family : null;
}

export function requireAccount(request: FastifyRequest, realm: Realm): number {
  const id = currentAccountId(request, realm);
  if (id === null) throw unauthorized(SESSION_ENDED);
  return id;
}

export const CLINICIANS_ONLY = 'This is for clinician accounts; staff accounts cannot use it.';

/**
 * A clinician session of an account that holds a caseload. Staff accounts share the clinician
 * realm for the front desk, but an assistant, memory or outreach of their own would only ever be
 * empty, so they are told so instead.
 */
export function requireClinician(request: FastifyRequest): number {
  const id = requireAccount(request, 'clinician');
  if (isStaffAccount(request.server.db, id)) throw forbidden(CLINICIANS_ONLY);
  return id;
}

/**
 * Where the clinical record is written: charts, notes, risk and crisis records, assessments,
 * letters and every AI draft of them, and chart imports. Staff accounts share the clinician realm
 * for the front desk and the console, which write elsewhere (schedule, waitlist, practice).
 */
const CLINICAL_WRITE_PREFIXES = [
  '/api/patients',
  '/api/sessions',
  '/api/session-note-drafts',
  '/api/assessments',
  '/api/crisis',
  '/api/ai',
  '/api/migration',
];
const WRITE_METHODS = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

/** Refuses a staff account's write to the clinical record, whatever route the area gave it. */
export function refuseStaffClinicalWrites(request: FastifyRequest): void {
  if (!WRITE_METHODS.has(request.method)) return;
  const route = request.routeOptions?.url;
  if (!route || !CLINICAL_WRITE_PREFIXES.some((p) => route === p || route.startsWith(`${p}/`))) return;
  const id = currentAccountId(request, 'clinician');
  if (id !== null && isStaffAccount(request.server.db, id)) throw forbidden(CLINICIANS_ONLY);
}

function revokeFamily(app: FastifyInstance, family: string): void {
  app.db.prepare('UPDATE auth_tokens SET revoked_at = ? WHERE family = ? AND revoked_at IS NULL').run(now(), family);
}

export function revokeAccountSessions(app: FastifyInstance, realm: Realm, accountId: number): void {
  app.db
    .prepare('UPDATE auth_tokens SET revoked_at = ? WHERE realm = ? AND account_id = ? AND revoked_at IS NULL')
    .run(now(), realm, accountId);
}

/** How long a just-exchanged refresh token still renews its session (see rotateSession). */
export const REFRESH_REUSE_GRACE_MS = 2000;

function familyIsLive(app: FastifyInstance, family: string): boolean {
  return (
    app.db
      .prepare(
        "SELECT 1 FROM auth_tokens WHERE family = ? AND kind = 'refresh' AND revoked_at IS NULL AND expires_at > ?",
      )
      .get(family, now()) !== undefined
  );
}

/**
 * The pair each refresh token was just exchanged for, kept in memory for the grace only: the
 * plain tokens are never stored, and a copy presented in that window must get this very pair.
 */
const recentExchanges = new WeakMap<FastifyInstance, Map<string, { pair: TokenPair; at: number }>>();

function exchangesOf(app: FastifyInstance): Map<string, { pair: TokenPair; at: number }> {
  let map = recentExchanges.get(app);
  if (!map) recentExchanges.set(app, (map = new Map()));
  const t = now();
  for (const [hash, entry] of map) if (t - entry.at > REFRESH_REUSE_GRACE_MS) map.delete(hash);
  return map;
}

/**
 * Exchanges a refresh token for a new pair. Each refresh token works once: presenting one that
 * was already exchanged (after the short grace) means it was copied, so the whole session is ended.
 */
export function rotateSession(request: FastifyRequest, realm: Realm): { pair: TokenPair; accountId: number } {
  const app = request.server;
  const presented = presentedRefreshToken(request, realm);
  if (!presented) throw unauthorized(SESSION_ENDED);
  const presentedHash = sha256(presented);
  const exchanges = exchangesOf(app);
  const rotate = app.db.transaction(() => {
    const row = lookup(app, presented);
    if (!row || row.kind !== 'refresh' || row.realm !== realm) return null;
    if (row.revoked_at !== null) {
      // A page that reloads while its refresh is on the wire never stores the new pair and
      // comes back with the old token a moment later; that is not a copy, so within a short
      // grace it gets the pair the first exchange made. Never a second pair: every copy of a
      // token, however many race, ends up in the one session.
      const earlier = exchanges.get(presentedHash);
      if (now() - row.revoked_at <= REFRESH_REUSE_GRACE_MS) {
        return earlier && familyIsLive(app, row.family) ? { pair: earlier.pair, accountId: row.account_id } : null;
      }
      revokeFamily(app, row.family);
      return null;
    }
    if (row.expires_at <= now()) return null;
    app.db.prepare('UPDATE auth_tokens SET revoked_at = ? WHERE token_hash = ?').run(now(), presentedHash);
    // The access tokens issued with the old pair end with it.
    app.db
      .prepare("UPDATE auth_tokens SET revoked_at = ? WHERE family = ? AND kind = 'access' AND revoked_at IS NULL")
      .run(now(), row.family);
    const pair = issueSession(app, realm, row.account_id, row.family);
    exchanges.set(presentedHash, { pair, at: now() });
    return { pair, accountId: row.account_id };
  });
  const result = rotate.immediate();
  if (!result) throw unauthorized(SESSION_ENDED);
  return result;
}

/** Ends the session behind whichever token the caller presents; signing out never fails. */
export function endSession(request: FastifyRequest, reply: FastifyReply, realm: Realm): void {
  const app = request.server;
  for (const token of [presentedAccessToken(request, realm), presentedRefreshToken(request, realm)]) {
    if (!token) continue;
    const row = lookup(app, token);
    if (row && row.realm === realm) revokeFamily(app, row.family);
  }
  clearSessionCookies(reply, realm);
}

function cookieOptions(request: FastifyRequest, path: string) {
  return {
    path,
    httpOnly: true,
    sameSite: 'strict' as const,
    secure: request.protocol === 'https',
    maxAge: request.server.config.refreshTtlSeconds,
  };
}

/**
 * Hands a new session to the caller: the tokens in the body in token mode, HttpOnly cookies
 * otherwise. The access cookie outlives its token on purpose; the service, not the browser,
 * decides when it has expired, so the client sees the 401 that starts a refresh.
 */
export function deliverSession(
  request: FastifyRequest,
  reply: FastifyReply,
  realm: Realm,
  pair: TokenPair,
  body: Record<string, unknown>,
): Record<string, unknown> {
  if (isTokenMode(request)) return { ...body, ...pair };
  const names = REALM_COOKIES[realm];
  reply.setCookie(names.access, pair.token, cookieOptions(request, '/api'));
  reply.setCookie(names.refresh, pair.refresh_token, cookieOptions(request, names.refreshPath));
  return body;
}

export function clearSessionCookies(reply: FastifyReply, realm: Realm): void {
  const names = REALM_COOKIES[realm];
  reply.clearCookie(names.access, { path: '/api' });
  reply.clearCookie(names.refresh, { path: names.refreshPath });
}

const SAFE_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);
const SESSION_COOKIE_NAMES = new Set(Object.values(REALM_COOKIES).flatMap((c) => [c.access, c.refresh]));

/**
 * Cookies go with any request the browser sends here, including a form another site posts.
 * A state-changing call that carries a session cookie must come from this origin, whatever its
 * path looks like before the router decodes it. Browsers name the origin of every such call;
 * one without an Origin is accepted only when the browser vouches that it is same-origin.
 */
export function refuseCrossSiteCookieWrites(request: FastifyRequest): void {
  if (SAFE_METHODS.has(request.method)) return;
  if (!Object.keys(request.cookies).some((name) => SESSION_COOKIE_NAMES.has(name))) return;
  const origin = request.headers.origin;
  if (origin === undefined) {
    if (request.headers['sec-fetch-site'] === 'same-origin') return;
    throw forbidden(CROSS_SITE_REFUSED);
  }
  const own = [`${request.protocol}://${request.host}`, publicOrigin(request.server)];
  if (!own.includes(origin)) throw forbidden(CROSS_SITE_REFUSED);
}

export const CROSS_SITE_REFUSED = 'Cross-site requests are not allowed.';
