import type { FastifyPluginAsync } from 'fastify';
import { findTherapist } from '../auth/records.js';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, dateField, idList, idParam, integerField, queryOf, text } from '../http.js';
import { idempotent } from '../idempotency.js';
import { getPatient } from '../patients/store.js';
import { autocomplete, riskScan, suggestCodes } from './aids.js';
import { textExport } from './notes.js';
import {
  addAmendment,
  bulkSign,
  cosignSession,
  createSession,
  decideCosign,
  deleteSession,
  getSession,
  listSessions,
  pendingCosigns,
  sessionsForExport,
  setShared,
  unsignedSessions,
  updateSession,
} from './store.js';

const MAX_SCAN = 200_000;

/**
 * A chart's sessions and notes: saving and signing, amendments, sharing, the unsigned backlog
 * with bulk signing, the supervisor's co-sign queue, text exports and the editor's AI aids.
 */
export const routes: FastifyPluginAsync = async (app) => {
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/patients/:id/sessions', async (request) => listSessions(app.db, me(request), idParam(request)));

  app.post('/patients/:id/sessions', async (request, reply) => {
    const accountId = me(request);
    // A phone's queued save replays with its key; the second arrival gets the first answer.
    return idempotent(app.db, request, reply, accountId, () => {
      const record = createSession(app.db, accountId, idParam(request), bodyOf(request));
      reply.code(201);
      return record;
    });
  });

  app.get('/patients/:id/sessions/export', async (request, reply) => {
    const accountId = me(request);
    const patientId = idParam(request);
    const query = queryOf(request);
    const sessionId = query.session_id ? integerField(query, 'session_id', 1, Number.MAX_SAFE_INTEGER) : null;
    const patient = getPatient(app.db, accountId, patientId);
    const sessions = sessionsForExport(app.db, accountId, patientId, {
      sessionId: sessionId ?? undefined,
      from: dateField(query, 'from'),
      to: dateField(query, 'to'),
    });
    if (!sessions.length) throw badRequest('No sessions to export with the selected date range.');
    const therapist = findTherapist(app.db, accountId);
    const body = textExport(
      {
        patientName: typeof patient.display_name === 'string' ? patient.display_name : patient.client_id,
        therapistName: therapist ? `${therapist.first_name} ${therapist.last_name}` : '',
        exportedAt: new Date().toISOString(),
      },
      sessions,
    );
    // Download only: never rendered by a browser, whatever the note holds.
    return reply
      .header('content-type', 'text/plain; charset=utf-8')
      .header('content-disposition', 'attachment; filename="notes.txt"')
      .header('cache-control', 'no-store')
      .send(body);
  });

  app.get('/patients/:id/sessions/:sessionId', async (request) =>
    getSession(app.db, me(request), idParam(request), idParam(request, 'sessionId')),
  );

  app.put('/patients/:id/sessions/:sessionId', async (request, reply) => {
    const accountId = me(request);
    return idempotent(app.db, request, reply, accountId, () =>
      updateSession(app.db, accountId, idParam(request), idParam(request, 'sessionId'), bodyOf(request)),
    );
  });

  app.delete('/patients/:id/sessions/:sessionId', async (request) => {
    deleteSession(app.db, me(request), idParam(request), idParam(request, 'sessionId'));
    return { deleted: true };
  });

  app.post('/patients/:id/sessions/:sessionId/amendments', async (request, reply) => {
    const body = bodyOf(request);
    const amendment = addAmendment(app.db, me(request), idParam(request), idParam(request, 'sessionId'), {
      text: text(body, 'amendment_text', { max: 20_000 }),
      reason: text(body, 'reason', { max: 500 }),
    });
    reply.code(201);
    return amendment;
  });

  app.post('/patients/:id/sessions/:sessionId/share', async (request) => {
    const body = bodyOf(request);
    if (typeof body.visible !== 'boolean') throw badRequest('"visible" must be true or false.');
    return setShared(app.db, me(request), idParam(request), idParam(request, 'sessionId'), body.visible);
  });

  app.get('/sessions/unsigned', async (request) => ({ sessions: unsignedSessions(app.db, me(request)) }));

  app.post('/sessions/bulk-sign', async (request) =>
    bulkSign(app.db, me(request), idList(bodyOf(request), 'session_ids', 200)),
  );

  app.get('/practice/cosigns', async (request) => ({ pending: pendingCosigns(app.db, me(request)) }));

  app.get('/practice/cosigns/:sessionId', async (request) =>
    cosignSession(app.db, me(request), idParam(request, 'sessionId')),
  );

  app.post('/practice/cosigns/:sessionId/cosign', async (request) =>
    decideCosign(app.db, me(request), idParam(request, 'sessionId'), { approve: true, note: '' }),
  );

  app.post('/practice/cosigns/:sessionId/reject', async (request) =>
    decideCosign(app.db, me(request), idParam(request, 'sessionId'), {
      approve: false,
      note: text(bodyOf(request), 'note', { max: 4000 }),
    }),
  );

  app.post('/ai/risk-scan', async (request) => {
    me(request);
    return { risks: riskScan(text(bodyOf(request), 'text', { max: MAX_SCAN, trim: false })) };
  });

  app.post('/ai/autocomplete', async (request) => {
    me(request);
    return { suggestion: autocomplete(text(bodyOf(request), 'textBefore', { max: MAX_SCAN, trim: false })) };
  });

  app.post('/ai/suggest-codes', async (request) => {
    me(request);
    const body = bodyOf(request);
    const minutes = Number(body.durationMinutes);
    return suggestCodes({
      noteText: text(body, 'noteText', { max: MAX_SCAN, trim: false }),
      clientType: text(body, 'clientType', { max: 40 }),
      durationMinutes: Number.isFinite(minutes) ? minutes : 0,
      noteFormat: text(body, 'noteFormat', { max: 20 }),
    });
  });
};
