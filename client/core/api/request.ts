import { readStorage } from '../lib/storage';
import { errorMessage, jsonObject, readBody, RequestError } from './errors';
import { pageNavigation } from './navigation';
import { apiBase, credentialsMode, isNativeMobile, isTokenMode } from './platform';
import { readAccessToken, readRefreshToken, tokensReady, tokensSettled, writeAccessToken, writeRefreshToken, type Realm } from './tokens';

export type { Realm };

interface RealmSettings {
  tokenKey: string;
  refreshKey: string;
  refreshPath: string;
  signInPath(): string;
}

export const REALMS: Record<Realm, RealmSettings> = {
  clinician: {
    tokenKey: 'nuvo_token',
    refreshKey: 'nuvo_refresh',
    refreshPath: '/auth/refresh',
    signInPath: () => (isNativeMobile() ? '/m/login' : '/login'),
  },
  admin: {
    tokenKey: 'nuvo_admin_token',
    refreshKey: 'nuvo_admin_refresh',
    refreshPath: '/auth/admin-refresh',
    signInPath: () => '/admin/login',
  },
  client: {
    tokenKey: 'nuvo_client_token',
    refreshKey: 'nuvo_client_refresh',
    refreshPath: '/client-auth/refresh',
    signInPath: () => '/client/login',
  },
};

export const ACTIVE_CHART_KEY = 'nuvo_active_chart';

/** The clinician access token; in the desktop host only once `tokensReady` has settled. */
export function getToken(): string | null {
  return readAccessToken('clinician');
}

/** Keeps the clinician access token; an empty one forgets it. */
export function setToken(token: string | null | undefined): void {
  writeAccessToken('clinician', token);
}

/** How a refresh ended: "unreachable" is a network failure, which callers may treat as offline. */
export type RefreshOutcome = 'ok' | 'refused' | 'unreachable';

const refreshing = new Map<Realm, Promise<RefreshOutcome>>();

async function runRefresh(realm: Realm): Promise<RefreshOutcome> {
  const settings = REALMS[realm];
  const tokenMode = isTokenMode();
  try {
    if (!tokensSettled()) await tokensReady();
    const response = await fetch(apiBase() + settings.refreshPath, {
      method: 'POST',
      credentials: tokenMode ? 'omit' : 'include',
      headers: tokenMode ? { 'X-Refresh-Token': readRefreshToken(realm) ?? '' } : {},
    });
    // The service will not renew this session again: its refresh token (and the keyring's copy)
    // is dead weight, and keeping it would only renew into a refusal at the next start.
    if (response.status === 401 && tokenMode) await writeRefreshToken(realm, null);
    if (!response.ok) return 'refused';
    const body = await jsonObject(response);
    if (tokenMode && typeof body.token === 'string' && body.token !== '') {
      writeAccessToken(realm, body.token);
      if (typeof body.refresh_token === 'string' && body.refresh_token !== '') {
        void writeRefreshToken(realm, body.refresh_token);
      }
    }
    return 'ok';
  } catch {
    return 'unreachable';
  }
}

/**
 * One refresh per realm at a time: everyone who hits a 401 while it runs waits for the same
 * outcome. The slot empties when it settles, so a later 401 starts afresh.
 */
export function refreshRealmOutcome(realm: Realm): Promise<RefreshOutcome> {
  const running = refreshing.get(realm);
  if (running) return running;
  const started = runRefresh(realm).finally(() => refreshing.delete(realm));
  refreshing.set(realm, started);
  return started;
}

export async function refreshRealm(realm: Realm): Promise<boolean> {
  return (await refreshRealmOutcome(realm)) === 'ok';
}

export const refreshSession = (): Promise<boolean> => refreshRealm('clinician');

function bearerHeaders(realm: Realm): Record<string, string> {
  if (!isTokenMode()) return {};
  const token = readAccessToken(realm);
  return token ? { Authorization: `Bearer ${token}` } : {};
}

function buildHeaders(realm: Realm, callerHeaders: HeadersInit | undefined): Headers {
  const headers = new Headers({ 'Content-Type': 'application/json', ...bearerHeaders(realm) });
  if (realm === 'client') {
    const chart = readStorage(ACTIVE_CHART_KEY);
    if (chart) headers.set('X-Nuvo-Active-Patient', chart);
  }
  new Headers(callerHeaders).forEach((value, name) => headers.set(name, value));
  return headers;
}

/**
 * A final refusal: the stored access token is dead; the refresh token stays for next time. A
 * request still on the wire from a page that has already reached the sign-in page (just signed
 * out) must not load that page again over what the visitor has started typing.
 */
function endRealmSession(realm: Realm): void {
  if (isTokenMode()) writeAccessToken(realm, null);
  const signIn = REALMS[realm].signInPath();
  if (window.location.pathname === signIn) return;
  pageNavigation.assign(signIn);
}

async function requestWithRetry(realm: Realm, path: string, init: RequestInit = {}): Promise<Response> {
  // Headers are rebuilt for the retry so it carries the token the refresh stored.
  const headersFor = () => {
    const headers = buildHeaders(realm, init.headers);
    // Form data carries its own multipart type and boundary, which the browser writes.
    if (typeof FormData !== 'undefined' && init.body instanceof FormData) headers.delete('Content-Type');
    return headers;
  };
  const send = () => fetch(apiBase() + path, { ...init, headers: headersFor(), credentials: credentialsMode() });
  if (!tokensSettled()) await tokensReady();
  let response = await send();
  if (response.status === 401 && (await refreshRealm(realm))) {
    response = await send();
  }
  if (response.status === 401) {
    endRealmSession(realm);
    return response;
  }
  const method = (init.method ?? 'GET').toUpperCase();
  if (method === 'DELETE' && !response.ok) {
    const message = await errorMessage(response, `Delete failed (${response.status})`);
    throw new RequestError(message, response.status, await readBody(response));
  }
  return response;
}

/** Clinician call. Failing answers other than a final 401 are returned; only a DELETE throws. */
export function apiFetch(path: string, init?: RequestInit): Promise<Response> {
  return requestWithRetry('clinician', path, init);
}

export function adminFetch(path: string, init?: RequestInit): Promise<Response> {
  return requestWithRetry('admin', path, init);
}

export function clientFetch(path: string, init?: RequestInit): Promise<Response> {
  return requestWithRetry('client', path, init);
}

/** Form data and files: no content type, so the browser writes the multipart boundary. */
export async function apiUpload(path: string, body: BodyInit, method = 'POST'): Promise<Response> {
  const send = () => fetch(apiBase() + path, { method, body, headers: bearerHeaders('clinician'), credentials: credentialsMode() });
  if (!tokensSettled()) await tokensReady();
  const response = await send();
  if (response.status !== 401) return response;
  if (await refreshRealm('clinician')) return send();
  endRealmSession('clinician');
  return response;
}
