import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idParam } from '../http.js';
import { postSessionProposal } from './closeout.js';
import { decideWithDraft, listProposals, waitingProposals } from './store.js';

/** Each clinician sees and decides only their own proposals; anyone else's is simply not found. */
export const proposalRoutes: FastifyPluginAsync = async (app) => {
  app.get('/assistant/proposals', async (request) => ({
    proposals: listProposals(app.db, requireAccount(request, 'clinician')),
  }));

  app.get('/assistant/needs-you', async (request) => ({
    proposals: waitingProposals(app.db, requireAccount(request, 'clinician')),
  }));

  app.post('/assistant/proposals/:id/decision', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const { id } = request.params as { id: string };
    return decideWithDraft(app.db, app.ai, therapistId, id, bodyOf(request));
  });

  app.get('/assistant/post-session/:sessionId', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return postSessionProposal(app.db, therapistId, idParam(request, 'sessionId'));
  });
};
