import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { idParam, notFound } from '../http.js';

/** What the assistant has picked up about how the clinician works; each can be forgotten. */
export const preferenceRoutes: FastifyPluginAsync = async (app) => {
  app.get('/agent/preferences', async (request) => {
    const therapistId = requireClinician(request);
    const preferences = app.db
      .prepare(
        `SELECT id, category, preference, learned_from, created_at FROM agent_preferences
         WHERE therapist_id = ? ORDER BY created_at DESC, id DESC`,
      )
      .all(therapistId);
    return { preferences };
  });

  app.delete('/agent/preferences/:id', async (request) => {
    const therapistId = requireClinician(request);
    const id = idParam(request);
    const removed = app.db
      .prepare('DELETE FROM agent_preferences WHERE id = ? AND therapist_id = ?')
      .run(id, therapistId).changes;
    if (removed === 0) throw notFound('That preference is already gone.');
    return { ok: true };
  });
};
