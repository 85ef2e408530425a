// Test helpers: the desktop host's keyring and sealing, as its bridge answers them.
import { vi } from 'vitest';

const PREFIX = 'nuvo-sealed:1:';
const CANNOT_OPEN = 'This entry cannot be opened on this computer.';

export interface FakeKeyring {
  /** Refresh tokens by realm, as the keyring holds them. */
  tokens: Map<string, string>;
  /** False plays a computer with no Secret Service: every call answers "unavailable". */
  available: boolean;
  /** Which key seals and opens; changing it plays another computer's (or a reset) keyring. */
  keyId: number;
}

const encode = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
const decode = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));

/** Answers the keyring commands like the host; `open_external_url` and the rest resolve null. */
export function fakeKeyringInvoke(keyring: FakeKeyring) {
  return vi.fn(async (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const realm = String(args.realm);
    switch (command) {
      case 'session_token_read':
        return keyring.available ? { available: true, token: keyring.tokens.get(realm) ?? null } : { available: false };
      case 'session_token_write':
        if (keyring.available) keyring.tokens.set(realm, String(args.token));
        return { available: keyring.available };
      case 'session_token_delete':
        if (keyring.available) keyring.tokens.delete(realm);
        return { available: keyring.available };
      case 'local_seal':
        if (!keyring.available) return { available: false };
        return { available: true, sealed: PREFIX + encode(JSON.stringify({ k: keyring.keyId, t: String(args.text) })) };
      case 'local_open': {
        if (!keyring.available) return { available: false };
        try {
          const box = JSON.parse(decode(String(args.sealed).slice(PREFIX.length))) as { k: number; t: string };
          if (box.k !== keyring.keyId || typeof box.t !== 'string') throw new Error();
          return { available: true, text: box.t };
        } catch {
          throw CANNOT_OPEN;
        }
      }
      default:
        return null;
    }
  });
}

export function newFakeKeyring(): FakeKeyring {
  return { tokens: new Map(), available: true, keyId: 1 };
}
