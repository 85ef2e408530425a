import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { idParam } from '../http.js';
import { deleteSession, listSessions } from './store.js';

/** A chart's sessions: the list, and deleting a session whose note is not signed. */
export const sessionRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/patients/:id/sessions', async (request) => listSessions(app.db, me(request), idParam(request)));

  app.delete('/patients/:id/sessions/:sessionId', async (request) => {
    deleteSession(app.db, me(request), idParam(request), idParam(request, 'sessionId'));
    return { deleted: true };
  });
};
