import { jsonObject } from '../api/errors';
import { apiBase } from '../api/platform';
import { asAccountRecord, type Therapist } from '../auth/types';
import { translate } from '../i18n';
import { parseInstant } from '../lib/dates';

export type SignInProvider = 'google' | 'apple';
export type BrowserSignInState = 'idle' | 'opening' | 'waiting' | 'complete';

export const DEFAULT_POLL_INTERVAL_MS = 2000;

export interface BrowserSignInResult {
  token: string;
  therapist: Therapist;
  /** Handed over by services that let the desktop renew the session; optional. */
  refreshToken?: string;
}

/** What the flow needs from the world; tests replace the clock and the browser. */
export interface BrowserSignInDeps {
  fetch: typeof fetch;
  openExternal: (address: string) => Promise<unknown>;
  sleep: (ms: number, signal?: AbortSignal) => Promise<void>;
  now: () => number;
  onState: (state: BrowserSignInState) => void;
  signal?: AbortSignal;
}

/** A failure of the flow whose text is shown as is. */
export class BrowserSignInError extends Error {
  override name = 'BrowserSignInError';
}

export class BrowserSignInAbandoned extends Error {
  override name = 'BrowserSignInAbandoned';
}

const expiredText = () => translate('That browser sign-in expired. Start again from Nuvo Desktop.');

function errorText(body: Record<string, unknown>, fallback: string): string {
  return typeof body.error === 'string' && body.error.trim() !== '' ? body.error : fallback;
}

export function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new BrowserSignInAbandoned());
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(new BrowserSignInAbandoned());
    };
    signal?.addEventListener('abort', stop, { once: true });
  });
}

function pollInterval(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : DEFAULT_POLL_INTERVAL_MS;
}

/**
 * Signs the desktop in through the system browser: ask the service for a ticket, open its
 * approval page outside, then poll until a signed-in browser approves it or it expires. The
 * desktop never sees a password or an identity provider's page, and sends no credentials.
 */
export async function runBrowserSignIn(provider: SignInProvider | null, deps: BrowserSignInDeps): Promise<BrowserSignInResult> {
  deps.onState('opening');
  const started = await deps.fetch(`${apiBase()}/auth/desktop-login/start`, {
    method: 'POST',
    credentials: 'omit',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(provider ? { source: 'desktop', provider_hint: provider } : { source: 'desktop' }),
    ...(deps.signal ? { signal: deps.signal } : {}),
  });
  const ticket = await jsonObject(started);
  if (!started.ok) throw new BrowserSignInError(errorText(ticket, translate('Could not start browser sign-in.')));
  const code = typeof ticket.code === 'string' ? ticket.code : '';

  if (typeof ticket.approve_url === 'string') await deps.openExternal(ticket.approve_url);
  deps.onState('waiting');

  const deadline = parseInstant(ticket.expires_at)?.getTime() ?? Number.NaN;
  const interval = pollInterval(ticket.interval_ms);
  // A missing or unreadable end of life fails here, before any poll.
  while (Number.isFinite(deadline) && deps.now() < deadline) {
    await deps.sleep(interval, deps.signal);
    const response = await deps.fetch(`${apiBase()}/auth/desktop-login/status?code=${encodeURIComponent(code)}`, {
      credentials: 'omit',
      ...(deps.signal ? { signal: deps.signal } : {}),
    });
    const status = await jsonObject(response);
    if (response.ok && status.status === 'approved') {
      const therapist = asAccountRecord<Therapist>(status.therapist);
      if (typeof status.token === 'string' && status.token !== '' && therapist) {
        const refresh = typeof status.refresh_token === 'string' && status.refresh_token !== '' ? status.refresh_token : null;
        return { token: status.token, therapist, ...(refresh ? { refreshToken: refresh } : {}) };
      }
      continue;
    }
    if (response.status === 410 || status.status === 'expired' || status.status === 'consumed') {
      throw new BrowserSignInError(expiredText());
    }
    if (!response.ok && response.status !== 404) {
      throw new BrowserSignInError(errorText(status, translate('Could not check browser sign-in.')));
    }
  }
  throw new BrowserSignInError(expiredText());
}
