import type { Db } from '../db.js';
import { type Fields, notFound } from '../http.js';
import { now, parseJson } from './rows.js';

/** Alerts raised by answers: listed, read and removed by the clinician. */

export interface AlertInput {
  severity: 'CRITICAL' | 'WARNING' | 'SUCCESS' | 'INFO';
  alert_type: string;
  title: string;
  description: string;
  created_at?: string;
}

export function raiseAlert(db: Db, therapistId: number, patientId: number | null, alert: AlertInput): void {
  db.prepare(
    `INSERT INTO assessment_alerts (therapist_id, patient_id, severity, alert_type, title, description, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    therapistId,
    patientId,
    alert.severity,
    alert.alert_type,
    alert.title,
    alert.description,
    alert.created_at ?? now(),
  );
}

export function listAlerts(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT a.*, p.fields AS patient_fields, p.client_id AS patient_code FROM assessment_alerts a
       LEFT JOIN patients p ON p.id = a.patient_id WHERE a.therapist_id = ? ORDER BY a.created_at DESC, a.id DESC`,
    )
    .all(therapistId) as (Fields & { patient_fields: string | null; patient_code: string | null; is_read: number })[];
  return rows.map(({ patient_fields, patient_code, therapist_id: _t, ...row }) => ({
    ...row,
    is_read: row.is_read === 1,
    client_label: parseJson<Fields>(patient_fields, {}).display_name ?? patient_code ?? null,
    client_id: patient_code,
  }));
}

export function markAlertRead(db: Db, therapistId: number, id: number): void {
  const result = db
    .prepare('UPDATE assessment_alerts SET is_read = 1 WHERE id = ? AND therapist_id = ?')
    .run(id, therapistId);
  if (result.changes === 0) throw notFound('Alert not found.');
}

export function deleteAlert(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM assessment_alerts WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('Alert not found.');
}
