import { SERVICE_ORIGIN } from '../config';
import { isDesktopHost } from '../desktop/host';
import { isNativeMobile } from '../mobile/shell';

export { isDesktopHost, isNativeMobile };

export function isNativeApp(): boolean {
  return isNativeMobile() || isDesktopHost();
}

/**
 * Token mode inside the desktop host and the mobile shell, whose pages live on an origin of
 * their own; a browser tab is served by the service itself and keeps the session in cookies.
 */
export type TransportMode = 'token' | 'cookie';

export function transportMode(): TransportMode {
  return isNativeApp() ? 'token' : 'cookie';
}

export function isTokenMode(): boolean {
  return transportMode() === 'token';
}

/**
 * Where calls go. Evaluated with the mode so the two never disagree: the host's bridge is in
 * place before any page script runs, so in practice this is fixed for the page's life.
 */
export function apiBase(): string {
  return isTokenMode() ? `${SERVICE_ORIGIN}/api` : '/api';
}

export function credentialsMode(): RequestCredentials {
  return isTokenMode() ? 'omit' : 'include';
}
