import type { FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { ApiError } from '../http.js';

export interface PortalChart {
  accountId: number;
  patientId: number;
  therapistId: number;
}

export const CHART_NOT_FOUND = 'That chart is not available in your portal.';
export const NO_CHART = 'Your portal is not linked to a chart yet. Ask your clinician for an invite.';

/**
 * The chart a portal call acts for. An account that sees several charts (a parent for a child)
 * names one in the active-chart header; it must be one the account was given, or any chart
 * number typed into storage would open someone else's record. Without the header, the account's
 * own chart.
 */
export function activeChart(db: Db, request: FastifyRequest): PortalChart {
  const accountId = requireAccount(request, 'client');
  const charts = db
    .prepare(
      `SELECT c.patient_id, c.is_home, p.therapist_id FROM client_portal_charts c
       JOIN patients p ON p.id = c.patient_id WHERE c.account_id = ? ORDER BY c.is_home DESC, c.patient_id`,
    )
    .all(accountId) as { patient_id: number; is_home: number; therapist_id: number }[];
  const header = request.headers['x-nuvo-active-patient'];
  const wanted = typeof header === 'string' && header.trim() ? header.trim() : null;
  const chart = wanted === null ? charts[0] : charts.find((c) => String(c.patient_id) === wanted);
  if (!chart) {
    // A chart the account was not given answers as a missing one: chart numbers reveal nothing.
    throw new ApiError(404, wanted !== null && charts.length > 0 ? CHART_NOT_FOUND : NO_CHART);
  }
  return { accountId, patientId: chart.patient_id, therapistId: chart.therapist_id };
}

export function linkChart(db: Db, accountId: number, patientId: number, isHome: boolean): void {
  db.prepare(
    'INSERT OR REPLACE INTO client_portal_charts (account_id, patient_id, is_home, created_at) VALUES (?, ?, ?, ?)',
  ).run(accountId, patientId, isHome ? 1 : 0, new Date().toISOString());
}

export function hasPortalAccount(db: Db, patientId: number): boolean {
  return db.prepare('SELECT 1 FROM client_portal_charts WHERE patient_id = ? LIMIT 1').get(patientId) !== undefined;
}
