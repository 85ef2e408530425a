import { jsonObject } from '../api/errors';
import { apiBase, isNativeApp } from '../api/platform';
import { refreshRealm, type Realm } from '../api/request';
import { clearRealmTokens, readAccessToken, tokensReady, writeAccessToken, writeRefreshToken } from '../api/tokens';
import { asAccountRecord } from './types';

/**
 * The administrator and client realms keep tokens wherever the request functions run in token
 * mode (desktop host and mobile shell), so their calls carry a working credential there; a
 * browser tab keeps them in cookies.
 */
export function realmUsesTokens(): boolean {
  return isNativeApp();
}

function realmInit(realm: Exclude<Realm, 'clinician'>, init: RequestInit = {}): RequestInit {
  if (!realmUsesTokens()) return { ...init, credentials: 'include' };
  const token = readAccessToken(realm);
  return { ...init, credentials: 'omit', headers: token ? { Authorization: `Bearer ${token}` } : {} };
}

export async function fetchRealmRecord<T>(
  realm: Exclude<Realm, 'clinician'>,
  path: string,
  { refreshOn401 }: { refreshOn401: boolean },
): Promise<T | null> {
  try {
    await tokensReady();
    let response = await fetch(apiBase() + path, realmInit(realm));
    if (response.status === 401 && refreshOn401 && (await refreshRealm(realm))) {
      response = await fetch(apiBase() + path, realmInit(realm));
    }
    if (!response.ok) return null;
    return asAccountRecord<T>(await jsonObject(response));
  } catch {
    return null;
  }
}

export function storeRealmTokens(realm: Exclude<Realm, 'clinician'>, token: string | null | undefined, refreshToken?: string | null): void {
  if (realmUsesTokens() && token) {
    writeAccessToken(realm, token);
    void writeRefreshToken(realm, refreshToken ?? null);
  } else {
    void clearRealmTokens(realm);
  }
}

export async function postRealmLogout(realm: Exclude<Realm, 'clinician'>, path: string): Promise<void> {
  try {
    await fetch(apiBase() + path, realmInit(realm, { method: 'POST' }));
  } catch {
    // Signing out locally matters more than telling the service.
  }
}
