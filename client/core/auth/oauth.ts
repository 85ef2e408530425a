import { jsonObject } from '../api/errors';
import { apiBase, credentialsMode } from '../api/platform';

export interface OAuthConfig {
  google: { enabled: boolean; clientId: string | null };
  apple: { enabled: boolean; clientId: string | null; redirectUri: string | null };
}

export const NO_PROVIDERS: OAuthConfig = {
  google: { enabled: false, clientId: null },
  apple: { enabled: false, clientId: null, redirectUri: null },
};

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

/** The providers the service offers; any failure means none. */
export async function fetchOAuthConfig(): Promise<OAuthConfig> {
  try {
    // Cookies in a browser tab; none from the desktop host, whose cross-origin calls carry no credentials.
    const response = await fetch(`${apiBase()}/auth/oauth/config`, { credentials: credentialsMode() });
    if (!response.ok) return NO_PROVIDERS;
    const body = (await jsonObject(response)) as Record<string, Record<string, unknown> | undefined>;
    const google = body.google ?? {};
    const apple = body.apple ?? {};
    return {
      google: { enabled: google.enabled === true && !!text(google.client_id), clientId: text(google.client_id) },
      apple: {
        enabled: apple.enabled === true && !!text(apple.client_id),
        clientId: text(apple.client_id),
        redirectUri: text(apple.redirect_uri),
      },
    };
  } catch {
    return NO_PROVIDERS;
  }
}

export const GOOGLE_SCRIPT = { id: 'google-client-oauth', src: 'https://accounts.google.com/gsi/client' };
export const APPLE_SCRIPT = {
  id: 'apple-client-oauth',
  src: 'https://appleid.cdn-apple.com/appleauth/static/jsapi/appleid/1/en_US/appleid.auth.js',
};

const loading = new Map<string, Promise<void>>();

/** Adds a provider's script once; a failed load rejects with "script_load_failed" and may be retried. */
export function loadScriptOnce({ id, src }: { id: string; src: string }): Promise<void> {
  const pending = loading.get(id);
  if (pending) return pending;
  const promise = new Promise<void>((resolve, reject) => {
    if (document.getElementById(id)) {
      resolve();
      return;
    }
    const script = document.createElement('script');
    script.id = id;
    script.src = src;
    script.async = true;
    script.onload = () => resolve();
    script.onerror = () => {
      script.remove();
      loading.delete(id);
      reject(new Error('script_load_failed'));
    };
    document.head.appendChild(script);
  });
  loading.set(id, promise);
  return promise;
}

interface GoogleIdentity {
  accounts: {
    id: {
      initialize(options: { client_id: string; callback: (answer: { credential?: string }) => void }): void;
      renderButton(element: HTMLElement, options: Record<string, unknown>): void;
    };
  };
}

interface AppleIdentity {
  auth: {
    init(options: Record<string, unknown>): void;
    signIn(): Promise<{ authorization?: { id_token?: string } }>;
  };
}

declare global {
  interface Window {
    google?: GoogleIdentity;
    AppleID?: AppleIdentity;
  }
}

export async function renderGoogleButton(
  element: HTMLElement,
  clientId: string,
  onCredential: (idToken: string | null) => void,
): Promise<void> {
  await loadScriptOnce(GOOGLE_SCRIPT);
  const google = window.google;
  if (!google) throw new Error('Google sign-in is not available right now.');
  google.accounts.id.initialize({ client_id: clientId, callback: (answer) => onCredential(answer.credential ?? null) });
  google.accounts.id.renderButton(element, { theme: 'filled_black', size: 'large', width: element.clientWidth || 320 });
}

/** Apple's popup; resolves with its id_token. */
export async function appleIdToken(clientId: string, redirectUri: string | null): Promise<string> {
  await loadScriptOnce(APPLE_SCRIPT);
  const apple = window.AppleID;
  if (!apple) throw new Error('Apple sign-in is not available right now.');
  apple.auth.init({
    clientId,
    scope: 'name email',
    redirectURI: redirectUri ?? window.location.origin,
    responseType: 'code id_token',
    responseMode: 'form_post',
    usePopup: true,
  });
  const answer = await apple.auth.signIn();
  const token = answer.authorization?.id_token;
  if (!token) throw new Error('Apple did not return a sign-in token.');
  return token;
}

export function providerSignInPath(provider: 'google' | 'apple'): string {
  return `/auth/oauth/${provider}`;
}
