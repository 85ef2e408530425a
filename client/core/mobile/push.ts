import { apiFetch } from '../api/request';
import { isInAppPath } from '../lib/links';
import { readStorage, removeStorage, writeStorage } from '../lib/storage';
import { timeoutSignal } from '../lib/timeout';
import { getMobileShell, isNativeMobile } from './shell';

export const PUSH_TOKEN_KEY = 'nuvo_push_device_token';

/** Asks for notification permission and, when granted, tells the service where to push. */
export async function registerPush(): Promise<void> {
  const shell = getMobileShell();
  if (!isNativeMobile() || !shell?.push) return;
  try {
    if (!(await shell.push.requestPermission())) return;
    const token = await shell.push.register();
    if (!token) return;
    const response = await apiFetch('/push/register', {
      method: 'POST',
      body: JSON.stringify({ token, platform: shell.platform() }),
    });
    if (response.ok) writeStorage(PUSH_TOKEN_KEY, token);
  } catch {
    // Notifications are a convenience; the session works without them.
  }
}

/** Before sign-out, so the device stops receiving this clinician's notifications. */
export async function unregisterPush(): Promise<void> {
  const token = readStorage(PUSH_TOKEN_KEY);
  if (!isNativeMobile() || !token) return;
  try {
    await apiFetch('/push/unregister', { method: 'POST', body: JSON.stringify({ token }), signal: timeoutSignal(5000) });
  } catch {
    // Sign-out goes on regardless.
  } finally {
    removeStorage(PUSH_TOKEN_KEY);
  }
}

/**
 * The in-app path a tapped notification asks for, or null. Only a path on this app: "//host"
 * and backslashes would leave it.
 */
export function notificationRoute(data: Record<string, unknown>): string | null {
  const aps = data.aps;
  const route = data.route ?? (aps && typeof aps === 'object' ? (aps as Record<string, unknown>).route : undefined);
  return isInAppPath(route) ? route : null;
}
