import type { Db } from '../db.js';
import { randomToken, sha256 } from './passwords.js';

export type Purpose = 'verify_email' | 'reset_password' | 'mfa_login';

export const ONE_TIME_TTL_MS: Record<Purpose, number> = {
  verify_email: 24 * 60 * 60 * 1000,
  reset_password: 60 * 60 * 1000,
  mfa_login: 5 * 60 * 1000,
};

/** Wrong codes allowed against one two-step attempt before the password must be entered again. */
export const MAX_MFA_ATTEMPTS = 5;

export function createOneTimeToken(db: Db, purpose: Purpose, accountId: number): string {
  const token = randomToken();
  db.prepare('INSERT INTO one_time_tokens (token_hash, purpose, account_id, expires_at) VALUES (?, ?, ?, ?)').run(
    sha256(token),
    purpose,
    accountId,
    Date.now() + ONE_TIME_TTL_MS[purpose],
  );
  return token;
}

interface Row {
  account_id: number;
  expires_at: number;
  used_at: number | null;
  attempts: number;
}

/** The account a live, unused token belongs to, or null. Does not spend it. */
export function peekOneTimeToken(db: Db, purpose: Purpose, token: string): number | null {
  if (!token) return null;
  const row = db
    .prepare(
      'SELECT account_id, expires_at, used_at, attempts FROM one_time_tokens WHERE token_hash = ? AND purpose = ?',
    )
    .get(sha256(token), purpose) as Row | undefined;
  if (!row || row.used_at !== null || row.expires_at <= Date.now()) return null;
  if (purpose === 'mfa_login' && row.attempts >= MAX_MFA_ATTEMPTS) return null;
  return row.account_id;
}

export function spendOneTimeToken(db: Db, token: string): void {
  db.prepare('UPDATE one_time_tokens SET used_at = ? WHERE token_hash = ?').run(Date.now(), sha256(token));
}

export function countFailedAttempt(db: Db, token: string): void {
  db.prepare('UPDATE one_time_tokens SET attempts = attempts + 1 WHERE token_hash = ?').run(sha256(token));
}

/** A new link replaces the older ones of the same kind. */
export function spendAllOf(db: Db, purpose: Purpose, accountId: number): void {
  db.prepare('UPDATE one_time_tokens SET used_at = ? WHERE purpose = ? AND account_id = ? AND used_at IS NULL').run(
    Date.now(),
    purpose,
    accountId,
  );
}
