/**
 * The desktop host's keyring, through its bridge: each realm's refresh token, and sealing of
 * the text the window keeps on disk (editor stashes, the offline outbox) under a key that stays
 * in the keyring. The web view's own storage is a plain file in the user's data folder, so
 * nothing secret goes there.
 *
 * Every call answers "unavailable" rather than failing when there is no keyring (no Secret
 * Service running, or the bridge is absent): callers then keep what they have in memory.
 */
import { getDesktopHost } from './host';

export type KeyringRealm = 'clinician' | 'admin' | 'client';

/** What the host answered: `available` false means no keyring was reached and nothing was kept. */
interface Answer {
  available: boolean;
  token?: string | null;
  sealed?: string;
  text?: string;
}

/** A sealed entry that this computer's key does not open (altered, or sealed elsewhere). */
export class SealedEntryUnreadable extends Error {
  override name = 'SealedEntryUnreadable';
}

export const SEALED_PREFIX = 'nuvo-sealed:1:';
/** The host's refusal for an entry its key does not open; any other failure means "not now". */
const CANNOT_OPEN = 'This entry cannot be opened on this computer.';

function asAnswer(value: unknown): Answer {
  if (typeof value !== 'object' || value === null) return { available: false };
  const answer = value as Record<string, unknown>;
  return {
    available: answer.available === true,
    ...(typeof answer.token === 'string' || answer.token === null ? { token: answer.token } : {}),
    ...(typeof answer.sealed === 'string' ? { sealed: answer.sealed } : {}),
    ...(typeof answer.text === 'string' ? { text: answer.text } : {}),
  };
}

async function ask(command: string, args: Record<string, unknown>): Promise<Answer> {
  const host = getDesktopHost();
  if (!host) return { available: false };
  try {
    return asAnswer(await host.invoke(command, args));
  } catch {
    return { available: false };
  }
}

// Token writes and deletes reach the keyring in the order they were made: a sign-out's delete
// must not be overtaken by the rotation that came just before it.
let tokenQueue: Promise<unknown> = Promise.resolve();
function inOrder<T>(work: () => Promise<T>): Promise<T> {
  const next = tokenQueue.then(work, work);
  tokenQueue = next.catch(() => undefined);
  return next;
}

export function readKeyringToken(realm: KeyringRealm): Promise<{ available: boolean; token: string | null }> {
  return inOrder(async () => {
    const answer = await ask('session_token_read', { realm });
    return { available: answer.available, token: answer.available && typeof answer.token === 'string' ? answer.token : null };
  });
}

export function writeKeyringToken(realm: KeyringRealm, token: string): Promise<boolean> {
  return inOrder(async () => (await ask('session_token_write', { realm, token })).available);
}

export function deleteKeyringToken(realm: KeyringRealm): Promise<boolean> {
  return inOrder(async () => (await ask('session_token_delete', { realm })).available);
}

/** The sealed form of the text, or null when there is no keyring to hold the key. */
export async function sealText(text: string): Promise<string | null> {
  const answer = await ask('local_seal', { text });
  return answer.available && answer.sealed ? answer.sealed : null;
}

/**
 * The text of a sealed entry; null when there is no keyring to open it with now (the entry is
 * kept for a later run). Throws SealedEntryUnreadable when the key does not open it.
 */
export async function openSealed(sealed: string): Promise<string | null> {
  const host = getDesktopHost();
  if (!host) return null;
  let value: unknown;
  try {
    value = await host.invoke('local_open', { sealed });
  } catch (error) {
    const message = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
    if (message === CANNOT_OPEN) throw new SealedEntryUnreadable(message);
    return null;
  }
  const answer = asAnswer(value);
  return answer.available && typeof answer.text === 'string' ? answer.text : null;
}

export const isSealed = (text: string | null | undefined): text is string => typeof text === 'string' && text.startsWith(SEALED_PREFIX);
