import { getDesktopHost } from '../desktop/host';

/**
 * A path on this app: one leading "/". "//host" is another site to the browser, and browsers
 * read a backslash as a slash, so both leave the app and are refused.
 */
export function isInAppPath(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith('/') && !value.startsWith('//') && !value.includes('\\');
}

/** Only web pages leave the app; "javascript:", "file:" and the like are never opened. */
export function isWebAddress(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  try {
    const { protocol } = new URL(value);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/**
 * Opens a web page outside the app: through the desktop host's command when there is one (the
 * host blocks "_blank" anchors), else a new tab from a temporary anchor. False when the address
 * is not http or https and nothing was opened.
 */
export async function openExternal(address: string): Promise<boolean> {
  if (!isWebAddress(address)) return false;
  const host = getDesktopHost();
  if (host) {
    try {
      await host.invoke('open_external_url', { url: address });
      return true;
    } catch {
      // Fall through to the anchor, as in a browser tab.
    }
  }
  const anchor = document.createElement('a');
  anchor.href = address;
  anchor.target = '_blank';
  anchor.rel = 'noopener noreferrer';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  return true;
}

export type PhoneAction = 'call' | 'text';

/**
 * A call or text link the system can open here, or null when it cannot and the number is shown
 * to copy instead. The desktop window hands "tel:" links (opened as new windows) to the system;
 * it has no handler for "sms:". Only digits and a leading "+" reach the address.
 */
export function phoneHref(action: PhoneAction, number: string, body?: string, desktop = Boolean(getDesktopHost())): string | null {
  const digits = number.replace(/[^\d+]/g, '').replace(/(?!^)\+/g, '');
  if (!/\d/.test(digits)) return null;
  if (action === 'call') return `tel:${digits}`;
  if (desktop) return null;
  return body ? `sms:${digits}?&body=${encodeURIComponent(body)}` : `sms:${digits}`;
}

/**
 * An address taken from a service answer that the app may follow (a checkout page, a "pay now"
 * link): https only, or the service's own origin, which is plain http in the local edition.
 * Anything else, "javascript:" and "data:" included, gives null and is not followed.
 */
export function followableAddress(value: unknown, serviceApi: string): string | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  let url: URL;
  let service: URL | null;
  try {
    url = new URL(value.trim());
  } catch {
    return null;
  }
  try {
    service = new URL(serviceApi, serviceApi.startsWith('/') ? globalThis.location?.origin : undefined);
  } catch {
    service = null;
  }
  if (url.username || url.password) return null;
  if (url.protocol === 'https:') return url.href;
  if (url.protocol === 'http:' && service && url.origin === service.origin) return url.href;
  return null;
}
