/**
 * Where each realm's tokens live. The web view's storage is a plain file in the user's data
 * folder, so the desktop host keeps the access token in memory and the refresh token in the
 * operating system's keyring (read back at start, so the session survives a restart). With no
 * keyring the session stays in memory for this run only, and the clinician is told once.
 * Outside the desktop host, token mode (the mobile shell) keeps the access token in local
 * storage as before but never the refresh token; a browser tab keeps its session in cookies.
 */
import { deleteKeyringToken, readKeyringToken, writeKeyringToken, type KeyringRealm } from '../desktop/keyring';
import { readStorage, removeStorage, writeStorage } from '../lib/storage';
import { isDesktopHost } from './platform';

export type Realm = KeyringRealm;

export const TOKEN_KEYS: Record<Realm, { tokenKey: string; refreshKey: string }> = {
  clinician: { tokenKey: 'nuvo_token', refreshKey: 'nuvo_refresh' },
  admin: { tokenKey: 'nuvo_admin_token', refreshKey: 'nuvo_admin_refresh' },
  client: { tokenKey: 'nuvo_client_token', refreshKey: 'nuvo_client_refresh' },
};

const REALM_NAMES = Object.keys(TOKEN_KEYS) as Realm[];

const access = new Map<Realm, string>();
const refresh = new Map<Realm, string>();
let restored: Promise<void> | null = null;
let settled = false;
let notRemembered = false;
const notRememberedListeners = new Set<() => void>();

function sayNotRemembered(): void {
  if (notRemembered) return;
  notRemembered = true;
  for (const listener of notRememberedListeners) listener();
}

/** True once the keyring turned out to be missing while a session needed it. */
export function sessionNotRemembered(): boolean {
  return notRemembered;
}

export function onSessionNotRemembered(listener: () => void): () => void {
  notRememberedListeners.add(listener);
  return () => notRememberedListeners.delete(listener);
}

/**
 * Moves what an older version left in web storage to where it belongs and wipes the old keys
 * (at once), then reads the refresh tokens back from the keyring (desktop host). Runs once per page;
 * token readers wait for it unless `tokensSettled` says it is done.
 */
function restore(): Promise<void> {
  const desktop = isDesktopHost();
  const legacy = REALM_NAMES.map((realm) => ({
    realm,
    token: readStorage(TOKEN_KEYS[realm].tokenKey),
    refreshToken: readStorage(TOKEN_KEYS[realm].refreshKey),
  }));
  for (const { realm, token, refreshToken } of legacy) {
    removeStorage(TOKEN_KEYS[realm].refreshKey);
    if (refreshToken) refresh.set(realm, refreshToken);
    if (desktop) {
      removeStorage(TOKEN_KEYS[realm].tokenKey);
      if (token) access.set(realm, token);
    }
  }
  if (!desktop) {
    settled = true;
    return Promise.resolve();
  }
  return Promise.all(
    legacy.map(async ({ realm, refreshToken }) => {
      const kept = await readKeyringToken(realm);
      if (!kept.available) {
        if (refreshToken) sayNotRemembered();
        return;
      }
      if (refreshToken) {
        // The token an older version left in the clear is the newest this computer has.
        if (!(await writeKeyringToken(realm, refreshToken))) sayNotRemembered();
      } else if (kept.token && !refresh.has(realm)) {
        refresh.set(realm, kept.token);
      }
    }),
  ).then(() => {
    settled = true;
  });
}

export function tokensReady(): Promise<void> {
  restored ??= restore();
  return restored;
}

/**
 * True once the tokens are in place. Callers that can go on at once skip waiting for
 * `tokensReady`, so a request still leaves in the same turn as the click that made it.
 */
export function tokensSettled(): boolean {
  void tokensReady();
  return settled;
}

export function readAccessToken(realm: Realm): string | null {
  if (isDesktopHost()) return access.get(realm) ?? null;
  return readStorage(TOKEN_KEYS[realm].tokenKey);
}

export function writeAccessToken(realm: Realm, token: string | null | undefined): void {
  if (isDesktopHost()) {
    if (token) access.set(realm, token);
    else access.delete(realm);
    removeStorage(TOKEN_KEYS[realm].tokenKey);
    return;
  }
  if (token) writeStorage(TOKEN_KEYS[realm].tokenKey, token);
  else removeStorage(TOKEN_KEYS[realm].tokenKey);
}

export function readRefreshToken(realm: Realm): string | null {
  return refresh.get(realm) ?? null;
}

/** Keeps a new refresh token; in the desktop host it also replaces the keyring's copy. */
export function writeRefreshToken(realm: Realm, token: string | null | undefined): Promise<void> {
  removeStorage(TOKEN_KEYS[realm].refreshKey);
  if (!token) return forgetRefreshToken(realm);
  refresh.set(realm, token);
  if (!isDesktopHost()) return Promise.resolve();
  return writeKeyringToken(realm, token).then((kept) => {
    if (!kept) sayNotRemembered();
  });
}

async function forgetRefreshToken(realm: Realm): Promise<void> {
  refresh.delete(realm);
  if (isDesktopHost()) await deleteKeyringToken(realm);
}

/** The session of a realm is over on this computer: both tokens go, the keyring entry too. */
export function clearRealmTokens(realm: Realm): Promise<void> {
  writeAccessToken(realm, null);
  removeStorage(TOKEN_KEYS[realm].refreshKey);
  return forgetRefreshToken(realm);
}

/** Tests start each case from an empty computer. */
export function resetTokensForTests(): void {
  access.clear();
  refresh.clear();
  restored = null;
  settled = false;
  notRemembered = false;
}
