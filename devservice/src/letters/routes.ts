import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idField, idParam, objectField, queryOf, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { createLetter, LETTER_TEMPLATES, listLetters, updateLetter } from './store.js';

/** Letters drafted from a chart: the templates, a new draft, and saving or finalizing one. */
export const letterRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/ai/letters/templates', async (request) => {
    me(request);
    return { templates: LETTER_TEMPLATES };
  });

  // Saved drafts and finalized letters of one chart, so a draft can be found again after a reload.
  app.get('/ai/letters', async (request) => {
    const therapistId = me(request);
    const patientId = idField(queryOf(request), 'patient_id');
    // Another clinician's chart answers exactly like a missing one.
    getPatient(app.db, therapistId, patientId);
    return { letters: listLetters(app.db, therapistId, patientId) };
  });

  app.post('/ai/letters/generate', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = idField(body, 'patient_id');
    const options = objectField(body, 'options');
    return {
      letter: createLetter(
        app.db,
        therapistId,
        getPatient(app.db, therapistId, patientId),
        text(body, 'template_id', { max: 60 }),
        options,
      ),
    };
  });

  app.put('/ai/letters/:letterId', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const status = body.status === 'finalized' ? 'finalized' : undefined;
    return {
      letter: updateLetter(
        app.db,
        therapistId,
        idParam(request, 'letterId'),
        text(body, 'content', { max: 50_000, trim: false }),
        status,
      ),
    };
  });
};
