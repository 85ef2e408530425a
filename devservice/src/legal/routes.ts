import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, text } from '../http.js';
import { CURRENT_LEGAL_DOCUMENTS, documentsNeeded, recordAcceptance } from './store.js';

export const legalRoutes: FastifyPluginAsync = async (app) => {
  app.get('/legal/current', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { documents: CURRENT_LEGAL_DOCUMENTS, needs: documentsNeeded(app.db, therapistId) };
  });

  app.post('/legal/accept', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const kind = text(fields, 'doc_kind', { max: 64 });
    const version = text(fields, 'doc_version', { max: 64 });
    if (!kind || !version) throw badRequest('Say which document and version you accept.');
    const doc = CURRENT_LEGAL_DOCUMENTS.find((d) => d.kind === kind);
    if (!doc) throw badRequest('There is no such document.');
    // Accepting an older text than the one in force would record consent to words nobody showed.
    if (doc.version !== version) {
      throw new ApiError(409, `The ${doc.title} has changed. Reload to read the current version.`, {
        code: 'STALE_VERSION',
      });
    }
    recordAcceptance(app.db, therapistId, doc);
    return { ok: true, needs: documentsNeeded(app.db, therapistId) };
  });
};
