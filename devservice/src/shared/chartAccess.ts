import type { Db } from '../db.js';

/**
 * Who opened or took what of a chart. Any area that shows or hands out chart content records it
 * here (the table comes with the chartlog area's migrations).
 */
export function recordAccess(
  db: Db,
  entry: { patientId: number; actor: string; actorType: 'clinician' | 'client_portal'; area: string; at?: string },
): void {
  db.prepare(
    'INSERT INTO chart_access_log (patient_id, actor, actor_type, area, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(
    entry.patientId,
    entry.actor.slice(0, 200),
    entry.actorType,
    entry.area.slice(0, 60),
    entry.at ?? new Date().toISOString(),
  );
}
