import { jsonObject } from '../api/errors';
import { apiBase, credentialsMode } from '../api/platform';
import { translate } from '../i18n';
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
  | { kind: 'refused'; body: Record<string, unknown>; fallback: string | null };

/** The shared reading of a sign-in answer (password, identity provider, two-step). */
export async function readSignInAnswer(response: Response): Promise<SignInAnswer> {
  const body = await jsonObject(response);
  if (!response.ok) return { kind: 'refused', body, fallback: throttledText(response) };
  if (body.requires_mfa && typeof body.mfa_token === 'string' && body.mfa_token) {
    return { kind: 'two-step', mfaToken: body.mfa_token };
  }
  const therapist = asAccountRecord<Therapist>(body.therapist);
  if (!therapist) return { kind: 'refused', body: {}, fallback: null };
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

/**
 * A sign-in refused for too many attempts (429), when the service gave no sentence of its own:
 * how long to wait, from Retry-After (seconds or a date), else a plain "later". Null for any other
 * refusal, whose fallback is the page's own.
 */
export function throttledText(response: Response, now: number = Date.now()): string | null {
  if (response.status !== 429) return null;
  const header = response.headers.get('Retry-After')?.trim() ?? '';
  const seconds = /^\d+$/.test(header) ? Number(header) : header ? (Date.parse(header) - now) / 1000 : Number.NaN;
  if (!Number.isFinite(seconds) || seconds <= 0) return translate('Too many sign-in attempts. Try again later.');
  const minutes = Math.max(1, Math.ceil(seconds / 60));
  return minutes === 1
    ? translate('Too many sign-in attempts. Try again in a minute.')
    : translate('Too many sign-in attempts. Try again in {n} minutes.', { n: minutes });
}

/** "/m/..." pages link to their "/m/..." siblings. */
export function authPath(currentPath: string, path: string): string {
  return currentPath === '/m' || currentPath.startsWith('/m/') ? `/m${path}` : path;
}
