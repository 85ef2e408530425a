import { jsonObject } from '../api/errors';
import { apiBase, credentialsMode } from '../api/platform';
import { asAccountRecord, type Therapist } from './types';

/**
 * The sign-in pages' calls: no session yet, so no bearer and no refresh. Cookies go along in a
 * browser tab, where the service answers with the session cookies.
 */
export function postPublic(path: string, body: Record<string, unknown>): Promise<Response> {
  return fetch(apiBase() + path, {
    method: 'POST',
    credentials: credentialsMode(),
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

export type SignInAnswer =
  | { kind: 'signed-in'; token: string | null; refreshToken: string | null; therapist: Therapist }
  | { kind: 'two-step'; mfaToken: string }
  | { kind: 'refused'; body: Record<string, unknown> };

/** The shared reading of a sign-in answer (password, identity provider, two-step). */
export async function readSignInAnswer(response: Response): Promise<SignInAnswer> {
  const body = await jsonObject(response);
  if (!response.ok) return { kind: 'refused', body };
  if (body.requires_mfa && typeof body.mfa_token === 'string' && body.mfa_token) {
    return { kind: 'two-step', mfaToken: body.mfa_token };
  }
  const therapist = asAccountRecord<Therapist>(body.therapist);
  if (!therapist) return { kind: 'refused', body: {} };
  return {
    kind: 'signed-in',
    token: typeof body.token === 'string' ? body.token : null,
    refreshToken: typeof body.refresh_token === 'string' ? body.refresh_token : null,
    therapist,
  };
}

/** The service's "error" of a refusal body, else the fallback. */
export function refusalText(body: Record<string, unknown>, fallback: string): string {
  const error = body.error;
  return typeof error === 'string' && error.trim() !== '' ? error : fallback;
}

/** "/m/..." pages link to their "/m/..." siblings. */
export function authPath(currentPath: string, path: string): string {
  return currentPath === '/m' || currentPath.startsWith('/m/') ? `/m${path}` : path;
}
