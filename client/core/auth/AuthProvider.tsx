import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { apiBase, credentialsMode, isTokenMode } from '../api/platform';
import { getToken, setToken } from '../api/request';
import { clearRealmTokens, tokensReady, writeRefreshToken } from '../api/tokens';
import { isDesktopHost } from '../desktop/host';
import { clinicalTextReady } from '../lib/clinicalStorage';
import { timeoutSignal } from '../lib/timeout';
import type { LockState } from '../mobile/appLock';
import { unregisterPush } from '../mobile/push';
import { cacheTherapist, clearCachedTherapist, fetchCurrentTherapist, hasKeptSession, readCachedTherapist, type MeResult } from './session';
import type { Therapist } from './types';

export interface AuthContextValue {
  therapist: Therapist | null;
  isLoading: boolean;
  login(token: string | null | undefined, therapist: Therapist, refreshToken?: string | null): void;
  logout(): Promise<void>;
  refreshTherapist(therapist?: Therapist): Promise<void>;
}

/** Sign-out never waits longer than this for the service (an idle screen must not stay up). */
export const SIGN_OUT_CALL_TIMEOUT_MS = 5000;

export const AuthContext = createContext<AuthContextValue | null>(null);

interface AppLockContextValue {
  lockState: LockState;
  setLockState(state: LockState): void;
}

export const AppLockContext = createContext<AppLockContextValue>({ lockState: 'idle', setLockState: () => {} });

/**
 * Where the clinician session starts: one question to the service when the client loads. The
 * desktop host may open with the record it kept when the service cannot answer (offline, or
 * failing), but not when the service has refused the session: that sign-in is over.
 */
/**
 * Waits before asking again when the service failed or could not be reached at start-up. A
 * browser tab has nothing else to open with, and reading a passing failure as "signed out" would
 * send the clinician to the sign-in page and lose the page they opened.
 */
export const BOOTSTRAP_RETRY_DELAYS_MS = [250, 750];

async function askWhoIsSignedIn(): Promise<MeResult | 'unreachable'> {
  try {
    return await fetchCurrentTherapist();
  } catch {
    return 'unreachable';
  }
}

async function bootstrap(): Promise<Therapist | null> {
  // Pages open only once the session is known, so what they read from this computer is in place.
  await Promise.all([tokensReady(), clinicalTextReady()]);
  // The desktop host opens at once with what it knew; it has no page to lose.
  const retries = isDesktopHost() && hasKeptSession() ? [] : BOOTSTRAP_RETRY_DELAYS_MS;
  for (let attempt = 0; ; attempt += 1) {
    const result = await askWhoIsSignedIn();
    if (result !== 'unreachable' && result.kind === 'signed-in') {
      cacheTherapist(result.therapist);
      return result.therapist;
    }
    if (result !== 'unreachable' && result.kind === 'refused') return null;
    // Only a failing or unreachable service may answer differently a moment later.
    if (result !== 'unreachable' && result.status < 500) break;
    const delay = retries[attempt];
    if (delay === undefined) break;
    await new Promise((resolve) => setTimeout(resolve, delay));
  }
  if (isDesktopHost() && hasKeptSession()) return readCachedTherapist();
  return null;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [therapist, setTherapist] = useState<Therapist | null>(null);
  const [isLoading, setIsLoading] = useState(true);
  const [lockState, setLockState] = useState<LockState>('idle');

  useEffect(() => {
    let current = true;
    void bootstrap().then((record) => {
      if (!current) return;
      setTherapist(record);
      setIsLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);

  const login = useCallback<AuthContextValue['login']>((token, record, refreshToken) => {
    if (isTokenMode() && token) {
      setToken(token);
      // A refresh token left from an earlier session must not renew this one into another account.
      void writeRefreshToken('clinician', refreshToken ?? null);
    } else {
      void clearRealmTokens('clinician');
    }
    cacheTherapist(record);
    setTherapist(record);
    setIsLoading(false);
  }, []);

  const logout = useCallback(async () => {
    await unregisterPush();
    const token = getToken();
    try {
      await fetch(`${apiBase()}/auth/logout`, {
        method: 'POST',
        credentials: credentialsMode(),
        headers: isTokenMode() && token ? { Authorization: `Bearer ${token}` } : {},
        signal: timeoutSignal(SIGN_OUT_CALL_TIMEOUT_MS),
      });
    } catch {
      // Signing out locally matters more than telling the service.
    }
    // Forgotten here at once; the keyring's copy goes too, unless the keyring keeps us waiting (a
    // locked one asking to be unlocked), which must not hold the sign-out up.
    await Promise.race([clearRealmTokens('clinician'), new Promise((resolve) => setTimeout(resolve, SIGN_OUT_CALL_TIMEOUT_MS))]);
    clearCachedTherapist();
    setTherapist(null);
    setLockState('idle');
  }, []);

  const refreshTherapist = useCallback(async (record?: Therapist) => {
    if (record) {
      setTherapist(record);
      return;
    }
    try {
      const result = await fetchCurrentTherapist();
      if (result.kind === 'signed-in') {
        cacheTherapist(result.therapist);
        setTherapist(result.therapist);
      }
    } catch {
      // Keep what we have.
    }
  }, []);

  const value = useMemo(
    () => ({ therapist, isLoading, login, logout, refreshTherapist }),
    [therapist, isLoading, login, logout, refreshTherapist],
  );
  const lock = useMemo(() => ({ lockState, setLockState }), [lockState]);
  return (
    <AuthContext.Provider value={value}>
      <AppLockContext.Provider value={lock}>{children}</AppLockContext.Provider>
    </AuthContext.Provider>
  );
}

export function useAuth(): AuthContextValue {
  const context = useContext(AuthContext);
  if (!context) throw new Error('useAuth must be used inside AuthProvider');
  return context;
}

export function useAppLock(): AppLockContextValue {
  return useContext(AppLockContext);
}
