import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { getDiagram, getVersion, saveDiagram } from '../genograms/store.js';
import { badRequest, bodyOf, type Fields, idParam, objectField, text } from '../http.js';
import { getPatient } from '../patients/store.js';

/** A canvas drawing as saved: the whiteboard's own elements and files, kept as the editor gives them. */
function envelopeField(body: Fields): Fields {
  const envelope = objectField(body, 'envelope');
  if (envelope.kind !== undefined && envelope.kind !== 'clinical_canvas')
    throw badRequest('"envelope.kind" must be clinical_canvas.');
  if (envelope.elements !== undefined && !Array.isArray(envelope.elements))
    throw badRequest('"envelope.elements" must be a list.');
  const files = envelope.files;
  if (files !== undefined && (files === null || typeof files !== 'object' || Array.isArray(files))) {
    throw badRequest('"envelope.files" must be an object.');
  }
  return envelope;
}

/** One clinical canvas per chart, each save a whole version that opens as it was. */
export const canvasRoutes: FastifyPluginAsync = async (app) => {
  const chart = (request: FastifyRequest) => {
    const therapistId = requireAccount(request, 'clinician');
    return { therapistId, patient: getPatient(app.db, therapistId, idParam(request)) };
  };

  app.get('/patients/:id/canvas', async (request) => {
    const { therapistId, patient } = chart(request);
    const { content, ai_draft: _draft, ...record } = getDiagram(app.db, therapistId, patient.id, 'canvas');
    return { ...record, ...(content ? { envelope: content } : {}) };
  });

  app.get('/patients/:id/canvas/versions/:versionId', async (request) => {
    const { therapistId, patient } = chart(request);
    const { content, ...version } = getVersion(
      app.db,
      therapistId,
      patient.id,
      'canvas',
      idParam(request, 'versionId'),
    );
    return { version: { ...version, envelope: content } };
  });

  // Embedded pictures make a canvas far larger than a map.
  app.put('/patients/:id/canvas', { bodyLimit: 10 * 1024 * 1024 }, async (request) => {
    const { therapistId, patient } = chart(request);
    const body = bodyOf(request);
    const saved = saveDiagram(app.db, therapistId, patient.id, 'canvas', {
      title: text(body, 'title', { max: 200 }),
      clinical_summary: text(body, 'clinical_summary', { max: 8000, trim: false }),
      change_note: text(body, 'change_note', { max: 200 }) || 'Saved clinical canvas',
      content: envelopeField(body),
    });
    return { ok: true, ...saved };
  });
};
