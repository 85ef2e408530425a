import { jsonObject } from '../api/errors';
import { apiBase, credentialsMode, isTokenMode } from '../api/platform';
import { getToken, refreshRealmOutcome } from '../api/request';
import { readRefreshToken, tokensReady } from '../api/tokens';
import { isDesktopHost } from '../desktop/host';
import { readStorageJson, removeStorage, writeStorage } from '../lib/storage';
import { asAccountRecord, type Therapist } from './types';

export const CACHED_THERAPIST_KEY = 'nuvo_desktop_cached_therapist';

function meRequest(token?: string | null): Promise<Response> {
  const bearer = token ?? getToken();
  return fetch(`${apiBase()}/auth/me`, {
    credentials: credentialsMode(),
    headers: isTokenMode() && bearer ? { Authorization: `Bearer ${bearer}` } : {},
  });
}

/**
 * "refused": the service said this session is over (a 401 it would not refresh), as opposed to
 * "absent" for any other failing answer.
 */
export type MeResult = { kind: 'signed-in'; therapist: Therapist } | { kind: 'absent'; status: number } | { kind: 'refused' };

/**
 * Asks the service who is signed in, refreshing once on a 401. Throws only when the service
 * cannot be reached, which callers treat differently from "nobody".
 */
export async function fetchCurrentTherapist(): Promise<MeResult> {
  await tokensReady();
  let response = await meRequest();
  if (response.status === 401) {
    const outcome = await refreshRealmOutcome('clinician');
    if (outcome === 'unreachable') throw new TypeError('The service could not be reached.');
    if (outcome === 'refused') return { kind: 'refused' };
    response = await meRequest();
    if (response.status === 401) return { kind: 'refused' };
  }
  if (!response.ok) return { kind: 'absent', status: response.status };
  const therapist = asAccountRecord<Therapist>(await jsonObject(response));
  return therapist ? { kind: 'signed-in', therapist } : { kind: 'absent', status: response.status };
}

/** The record behind a token that was just issued, before it is stored (two-step sign-in). */
export async function fetchTherapistWithToken(token: string | null | undefined): Promise<Therapist | null> {
  const response = await meRequest(token);
  if (!response.ok) return null;
  return asAccountRecord<Therapist>(await jsonObject(response));
}

/** Whether this computer holds a session to open with: an access token, or a refresh token to renew it. */
export function hasKeptSession(): boolean {
  return Boolean(getToken() || readRefreshToken('clinician'));
}

/** The desktop host keeps the last record so the window can open without the network. */
export function cacheTherapist(therapist: Therapist): void {
  if (isDesktopHost()) writeStorage(CACHED_THERAPIST_KEY, JSON.stringify(therapist));
}

export function readCachedTherapist(): Therapist | null {
  if (!isDesktopHost()) return null;
  return asAccountRecord<Therapist>(readStorageJson(CACHED_THERAPIST_KEY));
}

export function clearCachedTherapist(): void {
  removeStorage(CACHED_THERAPIST_KEY);
}
