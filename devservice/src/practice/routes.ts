import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { idParam } from '../http.js';
import { isStaffAccount } from '../auth/records.js';
import { practiceAdminRoutes } from './adminRoutes.js';
import { pendingCosigns, practiceCosigns } from '../sessions/queues.js';
import {
  acknowledgeConfidentiality,
  brief,
  consoleMembership,
  dashboard,
  intakes,
  members,
  membershipOf,
  pendingActions,
  practiceClinicians,
  practiceRecord,
} from './store.js';

/**
 * The practice console's reading calls. The practice record is open to every member; the
 * figures, the intake queue and the back-office drafts only to its owner and admins. The co-sign
 * queue is read here (who owes what across the practice); co-signing itself is the sessions area's.
 */
export const practiceConsoleRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/practice', async (request) => practiceRecord(db, membershipOf(db, me(request)).practice_id));

  app.get('/practice/cosigns', async (request) => {
    const id = me(request);
    // A staff admin co-signs nothing; they oversee what the practice's supervisors still owe.
    if (isStaffAccount(db, id)) {
      return {
        pending: practiceCosigns(db, practiceClinicians(db, consoleMembership(db, id).practice_id)),
      };
    }
    return { pending: pendingCosigns(db, id) };
  });

  app.get('/practice/dashboard', async (request) => dashboard(db, consoleMembership(db, me(request)).practice_id));

  app.get('/practice/ai/brief', async (request) => {
    const { practice_id: practiceId } = consoleMembership(db, me(request));
    return brief(
      dashboard(db, practiceId),
      // The same queue a staff admin sees, so the brief and the list agree.
      practiceCosigns(db, practiceClinicians(db, practiceId)).length,
      pendingActions(db, practiceId).length,
    );
  });

  app.get('/practice/intakes', async (request) => ({
    intakes: intakes(db, consoleMembership(db, me(request)).practice_id),
  }));

  app.get('/practice/ops/actions', async (request) => ({
    actions: pendingActions(db, consoleMembership(db, me(request)).practice_id),
  }));

  app.get('/practice/members', async (request) => ({
    members: members(db, consoleMembership(db, me(request)).practice_id),
  }));

  app.post('/practice/members/:id/confidentiality-ack', async (request) => {
    const ownerId = me(request);
    acknowledgeConfidentiality(db, ownerId, idParam(request));
    return { members: members(db, membershipOf(db, ownerId).practice_id) };
  });

  await app.register(practiceAdminRoutes);
};
