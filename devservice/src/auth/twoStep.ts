import { Secret, TOTP } from 'otpauth';
import type { Db } from '../db.js';
import { sha256 } from './passwords.js';

const BACKUP_CODE = /^([A-Z0-9]{4})-?([A-Z0-9]{4})$/;

export function normalizeBackupCode(input: string): string | null {
  const match = BACKUP_CODE.exec(input.trim().toUpperCase());
  return match ? `${match[1]}-${match[2]}` : null;
}

export function hashBackupCode(code: string): string {
  return sha256(`nuvo-backup:${code}`);
}

const PERIOD = 30;

/** The time step the code belongs to, or null when it matches none near now. */
export function totpStep(secret: string, code: string, now = Date.now()): number | null {
  if (!/^\d{6}$/.test(code)) return null;
  const totp = new TOTP({ secret: Secret.fromBase32(secret), digits: 6, period: PERIOD, algorithm: 'SHA1' });
  // One step either side allows for a phone clock a little off.
  const delta = totp.validate({ token: code, window: 1, timestamp: now });
  return delta === null ? null : Math.floor(now / 1000 / PERIOD) + delta;
}

/** Checks a six-digit code or an unused backup code; a backup code that matches is spent. */
export function checkSecondFactor(db: Db, therapistId: number, secret: string, input: string): boolean {
  const compact = input.replace(/\s+/g, '');
  const step = totpStep(secret, compact);
  if (step !== null) {
    // A code seen once (or one older than the last accepted) is refused: someone may have watched it typed.
    const taken = db
      .prepare(
        'UPDATE therapists SET totp_last_step = ? WHERE id = ? AND (totp_last_step IS NULL OR totp_last_step < ?)',
      )
      .run(step, therapistId, step);
    return taken.changes === 1;
  }
  const code = normalizeBackupCode(compact);
  if (!code) return false;
  const spent = db
    .prepare('UPDATE mfa_backup_codes SET used_at = ? WHERE therapist_id = ? AND code_hash = ? AND used_at IS NULL')
    .run(new Date().toISOString(), therapistId, hashBackupCode(code));
  return spent.changes === 1;
}
