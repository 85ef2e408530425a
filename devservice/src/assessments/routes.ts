import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { HourlyLimit } from '../rateLimit.js';
import { badRequest, bodyOf, type Fields, idParam, publicOrigin, queryOf } from '../http.js';
import { type Delivery, deliver } from './delivery.js';
import { scheduleOverdueSweep } from './overdue.js';
import { INSTRUMENTS } from './scoring.js';
import { administer, importAssessments, listAssessments } from './store.js';
import { createCheckin, dismissCheckin, listCheckins, publicCheckinView, submitCheckin } from './checkins.js';
import { createLink, listLinks, publicLinkView, revokeLink, submitPublicLink } from './links.js';
import { deleteAlert, listAlerts, markAlertRead } from './alerts.js';

function patientIdQuery(request: FastifyRequest): number {
  const id = Number(queryOf(request).patient_id);
  if (!Number.isInteger(id) || id <= 0) throw badRequest('Choose a client.');
  return id;
}

/** The measurement library, administrations, links, check-ins and alerts. */
/** Calls to the public mood check-in one address may make in an hour. */
export const CHECKIN_CALLS_PER_HOUR = 60;

export const assessmentRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  scheduleOverdueSweep(app);

  app.get('/assessments/templates', async (request) => {
    me(request);
    return INSTRUMENTS.map(({ key: _key, ...instrument }) => instrument);
  });

  app.post('/assessments', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = Number(body.patient_id);
    if (!Number.isInteger(patientId)) throw badRequest('Choose a client.');
    const { show_crisis_resources: _crisis, ...record } = administer(app.db, therapistId, {
      patientId,
      templateType: body.template_type,
      responses: body.responses,
      notes: body.notes,
      memberLabel: body.member_label,
      sessionId: body.session_id,
      source: body.session_id === undefined ? 'clinician' : 'note',
    });
    return record;
  });

  app.get('/assessments', async (request) => listAssessments(app.db, me(request), patientIdQuery(request)));
  app.get('/assessments/client/:id', async (request) => listAssessments(app.db, me(request), idParam(request)));

  app.post('/assessments/import', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = Number(body.patient_id);
    if (!Number.isInteger(patientId)) throw badRequest('Choose a client.');
    return importAssessments(app.db, therapistId, patientId, body.assessments);
  });

  app.post('/assessments/links', async (request) => {
    const body = bodyOf(request);
    const link = createLink(app.db, me(request), body);
    const url = `${publicOrigin(app)}/assess/${link.token}`;
    const delivery: Delivery =
      body.send_now === false
        ? { sent: false, sent_via: null, delivery_error: null }
        : deliver(app, link.patient, url, 'Your clinician has sent you a short questionnaire');
    return { url, token: link.token, expires_at: link.expiresAt, ...delivery };
  });
  app.get('/assessments/links', async (request) => listLinks(app.db, me(request), patientIdQuery(request)));
  app.delete('/assessments/links/:token', async (request) => {
    revokeLink(app.db, me(request), (request.params as { token: string }).token);
    return { revoked: true };
  });

  app.post('/assessments/checkin', async (request) => {
    const body = bodyOf(request);
    const { token, patient } = createCheckin(app.db, me(request), body);
    const url = `${publicOrigin(app)}/checkin/${token}`;
    const delivery: Delivery =
      body.send_now === true && patient.phone
        ? deliver(app, { ...patient, preferred_contact_method: 'sms' }, url, 'A quick check-in from your clinician')
        : { sent: false, sent_via: null, delivery_error: null };
    return { url, ...delivery };
  });
  // The small-screen chart has no message field: the standard message goes by the client's own channel.
  app.post('/patients/:id/send-checkin', async (request) => {
    const { token, patient } = createCheckin(app.db, me(request), { patient_id: idParam(request) });
    const url = `${publicOrigin(app)}/checkin/${token}`;
    return { url, ...deliver(app, patient, url, 'A quick check-in from your clinician') };
  });

  // Asked for during a video call, so only a text reaches the client in time; the link is the backup.
  app.post('/patients/:id/client-portal/assessments', async (request) => {
    const type = String(bodyOf(request).assessment_type ?? 'PHQ-9').toLowerCase();
    const link = createLink(app.db, me(request), {
      patient_id: idParam(request),
      template_type: type,
      expires_days: 3,
    });
    const url = `${publicOrigin(app)}/assess/${link.token}`;
    const delivery = deliver(
      app,
      { ...link.patient, preferred_contact_method: 'sms' },
      url,
      'Your clinician has sent you a short questionnaire',
    );
    const error = delivery.sent ? null : (delivery.delivery_error ?? 'The client has no mobile number on file.');
    return { url, sms: { sent: delivery.sent, ...(error ? { error } : {}) } };
  });

  app.get('/assessments/checkin', async (request) => listCheckins(app.db, me(request), patientIdQuery(request)));
  app.patch('/assessments/checkin/:id/dismiss', async (request) =>
    dismissCheckin(app.db, me(request), idParam(request), bodyOf(request).dismissed !== false),
  );

  app.get('/assessments/alerts', async (request) => listAlerts(app.db, me(request)));
  app.patch('/assessments/alerts/:alertId/read', async (request) => {
    markAlertRead(app.db, me(request), idParam(request, 'alertId'));
    return { read: true };
  });
  app.delete('/assessments/alerts/:alertId', async (request) => {
    deleteAlert(app.db, me(request), idParam(request, 'alertId'));
    return { deleted: true };
  });

  // Answered by clients without signing in: the token is the only key.
  const token = (request: FastifyRequest) => String((request.params as { token: string }).token).slice(0, 100);
  app.get('/public/assess/:token', async (request) => publicLinkView(app.db, token(request)));
  app.post('/public/assess/:token', async (request) =>
    submitPublicLink(app.db, token(request), (bodyOf(request) as Fields).responses),
  );
  // The signed-in client's own check-ins are the portal area's ("/client-portal/assessments").
  // A person opens and answers a link or two; an address trying hundreds is guessing tokens.
  const checkinLimit = new HourlyLimit(
    CHECKIN_CALLS_PER_HOUR,
    'Too many check-in requests from this connection. Please try again in an hour.',
  );
  app.get('/public/checkin/:token', async (request) => {
    checkinLimit.take(request.ip);
    return publicCheckinView(app.db, token(request));
  });
  app.post('/public/checkin/:token', async (request) => {
    checkinLimit.take(request.ip);
    return submitCheckin(app.db, token(request), bodyOf(request));
  });
};
