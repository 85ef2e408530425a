import { SERVICE_ORIGIN } from '../config';

/**
 * An address a service answer tells the page to go to (a checkout, an onboarding page), or null
 * when it must not be followed: only https, or the service's own origin (the local edition
 * serves its stand-in pages over plain http there). "javascript:", "data:" and other sites over
 * http are refused.
 */
export function safeServiceUrl(
  value: unknown,
  ownOrigins: readonly string[] = [SERVICE_ORIGIN, globalThis.location?.origin ?? ''],
): string | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  if (url.protocol === 'https:') return url.href;
  if (url.protocol === 'http:' && ownOrigins.some((origin) => origin && origin === url.origin)) return url.href;
  return null;
}
