import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { empty, enterDesktopHost, fakeMobileShell, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { newFakeKeyring } from '../testing/fakeKeyring';
import { pageNavigation } from './navigation';
import { apiFetch, getToken } from './request';
import { clearRealmTokens, readRefreshToken, sessionNotRemembered, tokensReady, writeRefreshToken, writeAccessToken } from './tokens';

beforeEach(() => {
  resetPlatform();
  vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  resetPlatform();
});

const LEGACY = {
  nuvo_token: 'clear-access',
  nuvo_refresh: 'clear-refresh',
  nuvo_client_token: 'clear-client-access',
  nuvo_client_refresh: 'clear-client-refresh',
};
const putLegacy = () => Object.entries(LEGACY).forEach(([key, value]) => localStorage.setItem(key, value));

describe('the desktop host', () => {
  it('moves the tokens an older version left in the clear: refresh tokens to the keyring, access tokens to memory, old keys wiped', async () => {
    const keyring = enterDesktopHost();
    keyring.tokens.set('clinician', 'older-than-the-clear-one');
    putLegacy();
    await tokensReady();
    expect(Object.keys(localStorage)).toEqual([]);
    expect(Object.fromEntries(keyring.tokens)).toEqual({ clinician: 'clear-refresh', client: 'clear-client-refresh' });
    expect(getToken()).toBe('clear-access');
    expect(sessionNotRemembered()).toBe(false);
  });

  it('without a keyring: the session lasts this run in memory, nothing is written in the clear, and it says so once', async () => {
    const keyring = enterDesktopHost({ ...newFakeKeyring(), available: false });
    putLegacy();
    await tokensReady();
    expect(Object.keys(localStorage)).toEqual([]);
    expect(readRefreshToken('clinician')).toBe('clear-refresh');
    expect(sessionNotRemembered()).toBe(true);

    await writeRefreshToken('clinician', 'rotated');
    writeAccessToken('clinician', 'fresh');
    expect(readRefreshToken('clinician')).toBe('rotated');
    expect(Object.keys(localStorage)).toEqual([]);
    expect(keyring.tokens.size).toBe(0);
  });

  it('a sign-in without a keyring, on a computer that had nothing to move, also says so', async () => {
    enterDesktopHost({ ...newFakeKeyring(), available: false });
    await tokensReady();
    expect(sessionNotRemembered()).toBe(false);
    await writeRefreshToken('clinician', 'r');
    expect(sessionNotRemembered()).toBe(true);
  });

  it('writes and deletes reach the keyring in the order they were made', async () => {
    const keyring = enterDesktopHost();
    await tokensReady();
    const rotation = writeRefreshToken('clinician', 'rotated');
    const signOut = clearRealmTokens('clinician');
    await Promise.all([rotation, signOut]);
    expect(keyring.tokens.has('clinician')).toBe(false);
    expect(readRefreshToken('clinician')).toBeNull();
  });

  it('the first request waits for the keyring, so a fresh start renews with the kept token', async () => {
    const keyring = enterDesktopHost();
    keyring.tokens.set('clinician', 'kept');
    const service = installFakeService({
      'GET /x': (call) => (call.headers.get('Authorization') === 'Bearer new' ? json({}) : empty(401)),
      'POST /auth/refresh': json({ token: 'new', refresh_token: 'newer' }),
    });
    expect((await apiFetch('/x')).status).toBe(200);
    expect(service.callsTo('POST', '/auth/refresh')[0]?.headers.get('X-Refresh-Token')).toBe('kept');
    await vi.waitFor(() => expect(keyring.tokens.get('clinician')).toBe('newer'));
    expect(localStorage.length).toBe(0);
  });
});

describe('outside the desktop host', () => {
  it('the mobile shell keeps its access token in web storage but never a refresh token', async () => {
    fakeMobileShell();
    putLegacy();
    installFakeService({ 'GET /x': [empty(401), json({})], 'POST /auth/refresh': json({ token: 'a2', refresh_token: 'r2' }) });
    await apiFetch('/x');
    expect(localStorage.getItem('nuvo_token')).toBe('a2');
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();
    expect(localStorage.getItem('nuvo_client_refresh')).toBeNull();
    expect(readRefreshToken('clinician')).toBe('r2');
  });

  it('a browser tab wipes refresh tokens an older version left and writes none', async () => {
    putLegacy();
    await tokensReady();
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();
    expect(localStorage.getItem('nuvo_client_refresh')).toBeNull();
  });
});
