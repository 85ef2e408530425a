import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, queryOf } from '../http.js';
import { frontDeskScope } from '../practice/store.js';

const STATUSES = new Set(['new', 'contacted', 'scheduled', 'closed']);

/** Booking requests and inquiries, newest first; a practice's owner and admins see the whole practice's. */
export const frontDeskRoutes: FastifyPluginAsync = async (app) => {
  app.get('/front-desk/inquiries', async (request) => {
    const status = queryOf(request).status ?? '';
    if (status && !STATUSES.has(status)) throw badRequest('Unknown inquiry status.');
    const scope = frontDeskScope(app.db, requireAccount(request, 'clinician'));
    const rows = app.db
      .prepare(
        `SELECT id, therapist_id, name, contact, message, source, status, created_at FROM front_desk_inquiries
         WHERE therapist_id IN (${scope.map(() => '?').join(', ')}) AND (? = '' OR status = ?)
         ORDER BY created_at DESC, id DESC`,
      )
      .all(...scope, status, status);
    return { inquiries: rows, count: rows.length };
  });
};
