import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { notFound } from '../http.js';

interface AlertRowDb {
  id: number;
  patient_id: number | null;
  client_name: string | null;
  alert_type: string;
  severity: string;
  title: string;
  description: string | null;
  metric_value: string | null;
  booking_request_id: string | null;
  action_path: string | null;
  mobile_action_path: string | null;
  read_at: string | null;
  created_at: string;
}

/** The open alerts a list shows at most; older ones wait until newer ones are cleared. */
export const ALERT_LIST_LIMIT = 50;

function alertRecord(row: AlertRowDb): Record<string, unknown> {
  const { read_at: readAt, ...rest } = row;
  return { ...rest, is_read: readAt !== null };
}

function alertId(request: FastifyRequest): number {
  const raw = (request.params as { id?: string }).id ?? '';
  const id = /^\d+$/.test(raw) ? Number(raw) : NaN;
  if (!Number.isSafeInteger(id) || id <= 0) throw notFound('This alert does not exist.');
  return id;
}

/** The header bell's alerts of the signed-in clinician. */
export const alertRoutes: FastifyPluginAsync = async (app) => {
  app.get('/patients/alerts', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const rows = app.db
      .prepare(
        `SELECT id, patient_id, client_name, alert_type, severity, title, description, metric_value, booking_request_id,
                action_path, mobile_action_path, read_at, created_at
         FROM patient_alerts WHERE therapist_id = ? AND dismissed_at IS NULL
         ORDER BY created_at DESC, id DESC LIMIT ?`,
      )
      .all(therapistId, ALERT_LIST_LIMIT) as AlertRowDb[];
    return { alerts: rows.map(alertRecord) };
  });

  app.post('/patients/alerts/dismiss-all', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const result = app.db
      .prepare('UPDATE patient_alerts SET dismissed_at = ? WHERE therapist_id = ? AND dismissed_at IS NULL')
      .run(new Date().toISOString(), therapistId);
    return { ok: true, dismissed: result.changes };
  });

  const update = (column: 'read_at' | 'dismissed_at') => async (request: FastifyRequest) => {
    const therapistId = requireAccount(request, 'clinician');
    const id = alertId(request);
    // Another clinician's alert answers as if it did not exist.
    const result = app.db
      .prepare(`UPDATE patient_alerts SET ${column} = COALESCE(${column}, ?) WHERE id = ? AND therapist_id = ?`)
      .run(new Date().toISOString(), id, therapistId);
    if (result.changes === 0) throw notFound('This alert does not exist.');
    return { ok: true };
  };
  app.post('/patients/alerts/:id/read', update('read_at'));
  app.post('/patients/alerts/:id/dismiss', update('dismissed_at'));
};
