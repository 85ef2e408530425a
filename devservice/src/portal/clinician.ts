import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { bodyOf, type Fields, idParam, notFound } from '../http.js';
import type { PortalChart } from './charts.js';
import { portalHome } from './home.js';
import { listDocuments, listMessages, messageText, postMessage, sendDocument } from './messages.js';

/** A chart of the signed-in clinician, seen as its portal sees it. */
function clinicianChart(db: Db, request: FastifyRequest): PortalChart {
  const therapistId = requireClinician(request);
  const patientId = idParam(request);
  const owner = db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId);
  if (owner !== therapistId) throw notFound('Client not found.');
  const accountId =
    (db
      .prepare('SELECT account_id FROM client_portal_charts WHERE patient_id = ? ORDER BY is_home DESC LIMIT 1')
      .pluck()
      .get(patientId) as number | undefined) ?? 0;
  return { accountId, patientId, therapistId };
}

/** The clinician's side of the portal: the overview, a chart's preview, replies and the client's files. */
export const clinicianPortalRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;

  app.get('/patients/:id/client-portal/preview', async (request) => {
    const chart = clinicianChart(db, request);
    const messages = listMessages(db, chart.patientId);
    db.prepare(
      "UPDATE portal_messages SET therapist_viewed_at = ? WHERE patient_id = ? AND sender_type = 'client' AND therapist_viewed_at IS NULL",
    ).run(new Date().toISOString(), chart.patientId);
    const requests = db
      .prepare(
        `SELECT r.id, r.appointment_id, r.request_type, r.message, r.slot_start, r.status, r.created_at, a.scheduled_start
         FROM portal_appointment_requests r LEFT JOIN appointments a ON a.id = r.appointment_id
         WHERE r.patient_id = ? ORDER BY r.created_at DESC, r.id DESC`,
      )
      .all(chart.patientId);
    const checkins = db
      .prepare(
        `SELECT l.id, l.template_type, l.completed_at, a.total_score FROM assessment_links l LEFT JOIN assessments a ON a.id = l.assessment_id
         WHERE l.patient_id = ? AND l.completed_at IS NOT NULL ORDER BY l.completed_at DESC LIMIT 10`,
      )
      .all(chart.patientId);
    return {
      has_portal: chart.accountId !== 0,
      home: portalHome(db, chart),
      messages,
      requests,
      documents: listDocuments(db, chart.patientId),
      checkins,
    };
  });

  app.post('/patients/:id/portal-messages', async (request) => {
    const chart = clinicianChart(db, request);
    return postMessage(db, chart, { sender: 'therapist', content: messageText(bodyOf(request)) });
  });

  app.get('/patients/:id/portal-documents/:documentId/file', async (request, reply) => {
    const chart = clinicianChart(db, request);
    return sendDocument(db, reply, chart.patientId, idParam(request, 'documentId'));
  });

  app.get('/portal/overview', async (request) => {
    const therapistId = requireClinician(request);
    const now = new Date().toISOString();
    const count = (sql: string, ...more: string[]) =>
      db
        .prepare(sql)
        .pluck()
        .get(therapistId, ...more) as number;
    const mine = 'patient_id IN (SELECT id FROM patients WHERE therapist_id = ?)';
    const flagged = db
      .prepare(
        `SELECT m.id, m.patient_id, m.content, m.created_at FROM portal_messages m
         WHERE m.flagged_risk = 1 AND m.therapist_viewed_at IS NULL AND m.${mine} ORDER BY m.created_at DESC LIMIT 20`,
      )
      .all(therapistId) as Fields[];
    return {
      clients: count("SELECT count(*) FROM patients WHERE therapist_id = ? AND status = 'active'"),
      pending_invites: count(
        "SELECT count(*) FROM client_portal_invites WHERE therapist_id = ? AND status = 'pending' AND expires_at > ?",
        now,
      ),
      claimed_portals: count(`SELECT count(DISTINCT patient_id) FROM client_portal_charts WHERE ${mine}`),
      unread_messages: count(
        `SELECT count(*) FROM portal_messages WHERE sender_type = 'client' AND therapist_viewed_at IS NULL AND ${mine}`,
      ),
      flagged_messages: flagged,
      pending_requests: count(`SELECT count(*) FROM portal_appointment_requests WHERE status = 'pending' AND ${mine}`),
      pending_assessments: count(
        `SELECT count(*) FROM assessment_links WHERE ${mine} AND completed_at IS NULL AND revoked_at IS NULL AND expires_at > ?`,
        now,
      ),
    };
  });
};
