import { apiBase } from '../api/platform';
import { getToken, refreshRealmOutcome } from '../api/request';
import { jsonObject } from '../api/errors';
import { readStorage, writeStorage } from '../lib/storage';
import { asAccountRecord, type Therapist } from '../auth/types';
import type { MobileShell } from './shell';

export const APP_LOCK_KEY = 'nuvo_biometric_app_lock_enabled_v1';
export const UNLOCK_REASON = 'Unlock Nuvo to continue.';
/** Resume checks of the session run at most this often. */
export const RESUME_CHECK_INTERVAL_MS = 60_000;

export type LockState = 'idle' | 'locked' | 'blocked';

/**
 * Whether the app should open behind the lock: a clinician token is stored and the lock is on.
 * The shell's preference is the source; local storage keeps a copy for when it cannot answer.
 * Without a biometric facility there is nothing to unlock with, so the lock is skipped.
 */
export async function shouldLock(shell: MobileShell): Promise<boolean> {
  let preference: string | null;
  try {
    preference = await shell.preferences.get(APP_LOCK_KEY);
  } catch {
    preference = null;
  }
  if (preference === 'true' || preference === 'false') writeStorage(APP_LOCK_KEY, preference);
  const enabled = (preference ?? readStorage(APP_LOCK_KEY)) === 'true';
  if (!enabled || !getToken() || !shell.biometric) return false;
  try {
    return await shell.biometric.isAvailable();
  } catch {
    return false;
  }
}

export async function unlock(shell: MobileShell): Promise<boolean> {
  try {
    return (await shell.biometric?.authenticate(UNLOCK_REASON)) === true;
  } catch {
    return false;
  }
}

export type ResumeResult = { kind: 'signed-in'; therapist: Therapist } | { kind: 'signed-out' } | { kind: 'unchanged' };

/** The session check after the app comes back: the bearer, one refresh on a 401, then judgement. */
export async function checkSessionOnResume(): Promise<ResumeResult> {
  const ask = () => {
    const token = getToken();
    return fetch(`${apiBase()}/auth/me`, { credentials: 'omit', headers: token ? { Authorization: `Bearer ${token}` } : {} });
  };
  try {
    let response = await ask();
    if (response.status === 401) {
      const outcome = await refreshRealmOutcome('clinician');
      // A phone waking up often has no network for a moment; that is not a refusal.
      if (outcome === 'unreachable') return { kind: 'unchanged' };
      if (outcome === 'refused') return { kind: 'signed-out' };
      response = await ask();
      if (response.status === 401) return { kind: 'signed-out' };
    }
    if (!response.ok) return { kind: 'unchanged' };
    const therapist = asAccountRecord<Therapist>(await jsonObject(response));
    return therapist ? { kind: 'signed-in', therapist } : { kind: 'unchanged' };
  } catch {
    // Offline on resume is not a reason to sign anyone out.
    return { kind: 'unchanged' };
  }
}
