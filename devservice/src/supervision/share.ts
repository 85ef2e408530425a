import { createHash, randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, type Fields, notFound } from '../http.js';
import { parseFields } from '../patients/store.js';
import { nowIso } from './store.js';

/**
 * Private links through which a supervisor without an account reads what the supervisee queued
 * and replies. A link does one thing, expires, can be revoked, and is kept only as the SHA-256 of
 * its token: the token itself is shown once, when the link is made.
 */

export const SHARE_DAYS = 14;
export const SHARE_GONE = 'This link is no longer available.';

const digest = (token: string) => createHash('sha256').update(token).digest('hex');

export interface NewShareLink {
  id: number;
  token: string;
  expires_at: string;
}

export function createShareLink(
  db: Db,
  therapistId: number,
  supervisor: { name: string; email: string },
  now = new Date(),
): NewShareLink {
  const token = randomBytes(24).toString('base64url');
  const expiresAt = new Date(now.getTime() + SHARE_DAYS * 86_400_000).toISOString();
  const result = db
    .prepare(
      `INSERT INTO supervision_share_links (therapist_id, token_hash, supervisor_name, supervisor_email, label, created_at, expires_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      digest(token),
      supervisor.name,
      supervisor.email,
      'Supervision questions',
      now.toISOString(),
      expiresAt,
    );
  return { id: Number(result.lastInsertRowid), token, expires_at: expiresAt };
}

/** The supervisee's live links; the token is not among the fields because it is not kept. */
export function activeShareLinks(db: Db, therapistId: number, now = new Date()): Fields[] {
  return db
    .prepare(
      `SELECT id, supervisor_name, supervisor_email, label, created_at, expires_at, revoked_at FROM supervision_share_links
        WHERE therapist_id = ? AND revoked_at IS NULL AND expires_at > ? ORDER BY id DESC`,
    )
    .all(therapistId, now.toISOString()) as Fields[];
}

export function revokeShareLink(db: Db, therapistId: number, id: number, now = new Date()): void {
  const changed = db
    .prepare(
      'UPDATE supervision_share_links SET revoked_at = ? WHERE id = ? AND therapist_id = ? AND revoked_at IS NULL',
    )
    .run(now.toISOString(), id, therapistId).changes;
  if (changed === 0) throw notFound('That share link is not active.');
}

interface LinkRow {
  id: number;
  therapist_id: number;
  supervisor_name: string;
  expires_at: string;
  revoked_at: string | null;
  first_name: string;
  last_name: string;
}

/** The live link behind a token; an unknown, revoked or expired one all read as gone (410). */
function liveLink(db: Db, token: string, now: Date): LinkRow {
  const row = db
    .prepare(
      `SELECT l.id, l.therapist_id, l.supervisor_name, l.expires_at, l.revoked_at, t.first_name, t.last_name
         FROM supervision_share_links l JOIN therapists t ON t.id = l.therapist_id WHERE l.token_hash = ?`,
    )
    .get(digest(token)) as LinkRow | undefined;
  if (!row || row.revoked_at !== null || row.expires_at <= now.toISOString()) throw new ApiError(410, SHARE_GONE);
  return row;
}

/** "Rowan Pike" → "R.P.": the supervisor outside the practice learns no client's name. */
export function initials(fields: Fields): string {
  const given = [fields.first_name, fields.last_name].filter(
    (part): part is string => typeof part === 'string' && part.trim() !== '',
  );
  const words = given.length > 0 ? given : String(fields.display_name ?? '').split(/\s+/);
  const letters = words
    .map((word) => word.trim().match(/\p{L}/u)?.[0]?.toUpperCase())
    .filter((letter): letter is string => letter !== undefined);
  return letters.length > 0 ? `${letters.join('.')}.` : 'Client';
}

/** The questions still open, with clients as initials; nothing else of the notebook. */
export function openShare(db: Db, token: string, now = new Date()): Fields {
  const link = liveLink(db, token, now);
  const rows = db
    .prepare(
      `SELECT x.id, x.title, x.details, x.priority, x.patient_id, p.fields AS patient_fields
         FROM agent_supervision_items x LEFT JOIN patients p ON p.id = x.patient_id
        WHERE x.therapist_id = ? AND x.status = 'open' ORDER BY x.priority = 'high' DESC, x.created_at, x.id`,
    )
    .all(link.therapist_id) as {
    id: number;
    title: string;
    details: string;
    priority: string;
    patient_id: number | null;
    patient_fields: string | null;
  }[];
  return {
    trainee_name: `${link.first_name} ${link.last_name}`.trim(),
    supervisor_name: link.supervisor_name,
    expires_at: link.expires_at,
    items: rows.map((row) => ({
      id: row.id,
      // A general question names no client; the page labels it in the reader's language.
      client_label: row.patient_fields === null ? null : initials(parseFields(row.patient_fields)),
      title: row.title,
      details: row.details,
      priority: row.priority,
    })),
  };
}

/** A reply lands in the supervisee's earlier discussions, on the question's client. */
export function replyThroughShare(
  db: Db,
  token: string,
  reply: { item_id: number; text: string; author_name: string },
  now = new Date(),
): Fields {
  return db.transaction(() => {
    const link = liveLink(db, token, now);
    const item = db
      .prepare(
        "SELECT id, patient_id FROM agent_supervision_items WHERE id = ? AND therapist_id = ? AND status = 'open'",
      )
      .get(reply.item_id, link.therapist_id) as { id: number; patient_id: number | null } | undefined;
    if (!item) throw notFound('That question is no longer waiting for a reply.');
    const at = now.toISOString();
    const result = db
      .prepare(
        `INSERT INTO supervision_feedback (therapist_id, patient_id, item_id, feedback_text, source, author_name, created_at, updated_at)
         VALUES (?, ?, ?, ?, 'share_reply', ?, ?, ?)`,
      )
      .run(
        link.therapist_id,
        item.patient_id,
        item.id,
        reply.text,
        reply.author_name || link.supervisor_name || null,
        at,
        at,
      );
    return { id: Number(result.lastInsertRowid), created_at: at };
  })();
}

export { nowIso };
