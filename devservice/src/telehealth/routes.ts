import { randomBytes } from 'node:crypto';
import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idField, publicOrigin } from '../http.js';
import { getPatient } from '../patients/store.js';

/** The chart's video strip: video is on, and a guest join link that the stand-in never texts. */
export const telehealthRoutes: FastifyPluginAsync = async (app) => {
  app.get('/telehealth/config', async (request) => {
    requireAccount(request, 'clinician');
    return { enabled: true, provider: 'devservice' };
  });

  app.post('/telehealth/guest-invite', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const patientId = idField(bodyOf(request), 'patient_id');
    const patient = getPatient(app.db, therapistId, patientId);
    const phone = typeof patient.phone === 'string' ? patient.phone.trim() : '';
    const sms = !phone
      ? { status: 'skipped', reason: 'missing_phone' }
      : patient.sms_consent !== 1
        ? { status: 'skipped', reason: 'no_sms_consent' }
        : { status: 'queued' };
    const room = randomBytes(12).toString('base64url');
    return { join_url: `${publicOrigin(app)}/join/${room}`, sms };
  });
};
