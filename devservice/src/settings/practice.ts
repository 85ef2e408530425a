import type { FastifyPluginAsync } from 'fastify';
import { findTherapist, therapistRecord } from '../auth/records.js';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, conflict, text } from '../http.js';
import { openPractice } from '../practice/store.js';

/**
 * POST "/practice/create": a solo clinician opens a group practice and becomes its owner. The
 * answer is the updated clinician record, whose practice role moves the account to the console.
 */
export const practiceRoutes: FastifyPluginAsync = async (app) => {
  app.post('/practice/create', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const name = text(bodyOf(request), 'name', { max: 120 });
    if (!name) throw badRequest('Practice name is required.');
    const row = findTherapist(app.db, therapistId);
    const member = app.db
      .prepare("SELECT 1 FROM practice_members WHERE therapist_id = ? AND status <> 'removed'")
      .get(therapistId);
    if (row?.practice_role || member) throw conflict('already_in_practice', 'You already belong to a practice.');
    app.db.transaction(() => {
      openPractice(app.db, therapistId, name);
      app.db
        .prepare(
          `UPDATE therapists SET practice_name = ?, practice_role = 'owner', group_practice_enabled = 1,
           practice_member_count = 1, practice_plan_status = COALESCE(practice_plan_status, 'trial') WHERE id = ?`,
        )
        .run(name, therapistId);
    })();
    const updated = findTherapist(app.db, therapistId)!;
    return { ok: true, practice: { name }, therapist: therapistRecord(updated, app.db) };
  });
};
