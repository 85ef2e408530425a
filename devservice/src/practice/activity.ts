import type { Db } from '../db.js';

/** One administrative event of a practice; the message names seats and intakes, never clinical content. */
export function logActivity(
  db: Db,
  practiceId: number,
  actorId: number | null,
  eventType: string,
  message: string,
  status = 'ok',
): void {
  db.prepare(
    `INSERT INTO practice_activity (practice_id, actor_id, event_type, message, status, created_at)
     VALUES (?, ?, ?, ?, ?, ?)`,
  ).run(practiceId, actorId, eventType, message, status, new Date().toISOString());
}

/** The newest events first, with who did them. */
export function activity(db: Db, practiceId: number, limit = 200): Record<string, unknown>[] {
  return db
    .prepare(
      `SELECT a.id, a.created_at, a.event_type, a.message, a.status,
         CASE WHEN t.id IS NULL THEN NULL ELSE t.first_name || ' ' || t.last_name END AS actor_name
       FROM practice_activity a LEFT JOIN therapists t ON t.id = a.actor_id
       WHERE a.practice_id = ? ORDER BY a.created_at DESC, a.id DESC LIMIT ?`,
    )
    .all(practiceId, limit) as Record<string, unknown>[];
}
