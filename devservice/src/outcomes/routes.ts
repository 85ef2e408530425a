import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idParam } from '../http.js';
import { caseload, digestPreview, mbcAdherence, overdueList, practice, practiceTrend, progress } from './store.js';
import { addSupervisionNote, deleteSupervisionNote, listSupervisionNotes } from './supervision.js';

/** Outcome summaries: a client's progress and the caseload's figures. */
export const outcomeRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  app.get('/assessments/progress/:patientId', async (request) =>
    progress(app.db, me(request), idParam(request, 'patientId')),
  );
  app.get('/assessments/practice', async (request) => practice(app.db, me(request)));
  app.get('/assessments/practice-trend', async (request) => practiceTrend(app.db, me(request)));
  app.get('/assessments/mbc-adherence', async (request) => mbcAdherence(app.db, me(request)));
  app.get('/assessments/overdue', async (request) => overdueList(app.db, me(request)));
  app.get('/assessments/caseload', async (request) => caseload(app.db, me(request)));
  app.post('/digest/preview', async (request) => digestPreview(app.db, me(request)));

  app.get('/assessments/supervision/:patientId', async (request) =>
    listSupervisionNotes(app.db, me(request), idParam(request, 'patientId')),
  );
  app.post('/assessments/supervision', async (request) => addSupervisionNote(app.db, me(request), bodyOf(request)));
  app.delete('/assessments/supervision/:noteId', async (request) => {
    deleteSupervisionNote(app.db, me(request), idParam(request, 'noteId'));
    return { deleted: true };
  });
};
