import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { idParam } from '../http.js';
import {
  acknowledgeConfidentiality,
  brief,
  consoleMembership,
  dashboard,
  intakes,
  members,
  membershipOf,
  pendingActions,
  practiceRecord,
} from './store.js';

/** Co-signs the practice's supervisors still owe, counted without reading any note. */
function cosignsOwed(db: Db, practiceId: number): number {
  return db
    .prepare(
      `SELECT count(*) FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
       JOIN practice_members supervisor ON supervisor.therapist_id = s.cosigner_id
       JOIN practice_members author ON author.therapist_id = p.therapist_id
       WHERE s.cosign_status = 'pending' AND supervisor.practice_id = ? AND supervisor.status = 'active'
         AND author.practice_id = supervisor.practice_id AND author.status = 'active'`,
    )
    .pluck()
    .get(practiceId) as number;
}

/**
 * The practice console's reading calls. The practice record is open to every member; the
 * figures, the intake queue and the back-office drafts only to its owner and admins. Co-signs
 * are the sessions area's ("/practice/cosigns").
 */
export const practiceConsoleRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/practice', async (request) => practiceRecord(db, membershipOf(db, me(request)).practice_id));

  app.get('/practice/dashboard', async (request) => dashboard(db, consoleMembership(db, me(request)).practice_id));

  app.get('/practice/ai/brief', async (request) => {
    const { practice_id: practiceId } = consoleMembership(db, me(request));
    return brief(dashboard(db, practiceId), cosignsOwed(db, practiceId), pendingActions(db, practiceId).length);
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
};
