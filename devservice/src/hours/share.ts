import { createHash, randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, notFound } from '../http.js';

/** Read-only share links to the totals: the token is kept as a digest and expires. */

const digest = (token: string) => createHash('sha256').update(token).digest('hex');

export interface ShareLink {
  id: number;
  label: string;
  token: string;
  expires_at: string;
}

export function createShareLink(db: Db, therapistId: number, label: string, days: number, now = new Date()): ShareLink {
  const token = randomBytes(24).toString('base64url');
  const expires_at = new Date(now.getTime() + days * 86_400_000).toISOString();
  const result = db
    .prepare(
      'INSERT INTO hours_share_links (therapist_id, label, token_hash, token, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(therapistId, label, digest(token), token, now.toISOString(), expires_at);
  return { id: Number(result.lastInsertRowid), label, token, expires_at };
}

export function activeShareLinks(db: Db, therapistId: number, now = new Date()): ShareLink[] {
  return db
    .prepare(
      'SELECT id, label, token, expires_at FROM hours_share_links WHERE therapist_id = ? AND revoked_at IS NULL AND expires_at > ? ORDER BY id DESC',
    )
    .all(therapistId, now.toISOString()) as ShareLink[];
}

export function revokeShareLink(db: Db, therapistId: number, id: number, now = new Date()): void {
  const result = db
    .prepare('UPDATE hours_share_links SET revoked_at = ? WHERE id = ? AND therapist_id = ? AND revoked_at IS NULL')
    .run(now.toISOString(), id, therapistId);
  if (result.changes === 0) throw notFound('That share link is not active.');
}

export const SHARE_EXPIRED = 'This share link has expired.';

/** The owner and link behind a token; 404 when unknown, 410 when expired or revoked. */
export function shareOwner(db: Db, token: string, now = new Date()) {
  const row = db
    .prepare(
      `SELECT l.therapist_id, l.label, l.expires_at, l.revoked_at, t.first_name, t.last_name
       FROM hours_share_links l JOIN therapists t ON t.id = l.therapist_id WHERE l.token_hash = ?`,
    )
    .get(digest(token)) as
    | {
        therapist_id: number;
        label: string;
        expires_at: string;
        revoked_at: string | null;
        first_name: string;
        last_name: string;
      }
    | undefined;
  if (!row) throw notFound('This share link is no longer available.');
  if (row.revoked_at !== null || row.expires_at <= now.toISOString()) throw new ApiError(410, SHARE_EXPIRED);
  return row;
}
