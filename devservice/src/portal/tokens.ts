import { randomBytes } from 'node:crypto';
import { randomToken, sha256 } from '../auth/passwords.js';
import type { Db } from '../db.js';

/**
 * The portal's one-time secrets: invite codes and links, magic sign-in links and password
 * resets. Each is stored only as its SHA-256 digest, works once and expires; the plain value
 * exists only in the answer to the clinician (an invite) or in the e-mail (a link).
 */

export const INVITE_TTL_DAYS = 14;
export const LINK_TTL_MS = { magic: 30 * 60 * 1000, reset: 60 * 60 * 1000 } as const;
export type LinkPurpose = keyof typeof LINK_TTL_MS;

export const LINK_INVALID =
  'This sign-in link is invalid or expired. Links expire after 30 minutes and work only once. Ask for a new one, or sign in with your email and password.';
export const RESET_INVALID = 'This reset link is invalid or expired. Links work once, for one hour. Ask for a new one.';
export const INVITE_INVALID = 'This invite has already been used or has expired. Ask your clinician for a new one.';

/** No 0/O or 1/I: a code read aloud over the phone is typed back right. */
const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

/** "nuvo nuvo ab12-cd34" → "AB12CD34": what the client typed, as the eight characters compared. */
export function normalizeCode(typed: string): string {
  let code = typed.toUpperCase().replace(/[^A-Z0-9]/g, '');
  while (code.startsWith('NUVO')) code = code.slice(4);
  return code.slice(0, 8);
}

export function newInviteCode(): string {
  const bytes = randomBytes(8);
  const chars = [...bytes].map((b) => CODE_ALPHABET[b % CODE_ALPHABET.length]).join('');
  return `NUVO-${chars.slice(0, 4)}-${chars.slice(4)}`;
}

export const codeDigest = (code: string) => sha256(`invite-code:${normalizeCode(code)}`);
export const linkDigest = (token: string) => sha256(token);

export function createLink(db: Db, purpose: LinkPurpose, accountId: number): string {
  // A new link replaces the older ones of its kind: only the newest e-mail works.
  db.prepare('UPDATE client_portal_links SET used_at = ? WHERE account_id = ? AND purpose = ? AND used_at IS NULL').run(
    Date.now(),
    accountId,
    purpose,
  );
  const token = randomToken();
  db.prepare('INSERT INTO client_portal_links (token_digest, purpose, account_id, expires_at) VALUES (?, ?, ?, ?)').run(
    linkDigest(token),
    purpose,
    accountId,
    Date.now() + LINK_TTL_MS[purpose],
  );
  return token;
}

/** Spends a live link and names its account, or null when it is unknown, used or expired. */
export function spendLink(db: Db, purpose: LinkPurpose, token: string): number | null {
  if (!token || token.length > 200) return null;
  const at = Date.now();
  const spent = db
    .prepare(
      `UPDATE client_portal_links SET used_at = ?
       WHERE token_digest = ? AND purpose = ? AND used_at IS NULL AND expires_at > ? RETURNING account_id`,
    )
    .get(at, linkDigest(token), purpose, at) as { account_id: number } | undefined;
  return spent?.account_id ?? null;
}
