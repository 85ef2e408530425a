import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource } from '../shared/chartRecords.js';

/** Portal access given to a login (the client's own, or a guardian's), on the chart's timeline. */
function events(db: Db, patientId: number): ChartEvent[] {
  const rows = db
    .prepare(
      `SELECT c.account_id, c.is_home, c.created_at FROM client_portal_charts c WHERE c.patient_id = ? ORDER BY c.created_at`,
    )
    .all(patientId) as { account_id: number; is_home: number; created_at: string }[];
  return rows.map((row) => ({
    id: `portal:${row.account_id}`,
    source: 'portal',
    title: row.is_home ? 'Portal account linked' : 'Chart shared with a portal login',
    action: row.is_home ? 'linked' : 'shared',
    detail: '',
    severity: 'info',
    actor: 'clinician',
    createdAt: row.created_at,
  }));
}

export const portalRecords: ChartRecordSource = { kind: 'portal', events };
