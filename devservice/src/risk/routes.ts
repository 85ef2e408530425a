import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idParam } from '../http.js';
import { getPatient } from '../patients/store.js';
import { currentRisk } from './current.js';
import { lethalityScreen } from './lethality.js';
import {
  acuityBoard,
  advanceWorkflow,
  createSafetyPlan,
  emergencyResources,
  nssiHistory,
  recordLevel,
  resolveWorkflow,
  reviewSafetyPlan,
  riskLevels,
  safeTHistory,
  safetyPlan,
  saveEmergencyResources,
  saveNssi,
  saveSafeT,
  startWorkflow,
  updateSafetyPlan,
  workflowOf,
} from './store.js';

/** Risk levels, SAFE-T, self-injury, safety plans, local resources, crisis workflows, the board. */
export const riskRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const patient = (request: FastifyRequest) => idParam(request, 'patientId');

  app.get('/crisis/current-risk/:patientId', async (request) => {
    const patientId = patient(request);
    getPatient(app.db, me(request), patientId);
    return currentRisk(app.db, patientId);
  });
  app.get('/crisis/risk-levels/:patientId', async (request) => riskLevels(app.db, me(request), patient(request)));
  app.post('/crisis/risk-levels', async (request) => {
    const body = bodyOf(request);
    const therapistId = me(request);
    const patientId = Number(body.patient_id);
    const current = recordLevel(app.db, therapistId, Number.isSafeInteger(patientId) ? patientId : 0, {
      level: body.level,
      rationale: body.rationale,
      sourceAssessmentId: body.source_assessment_id,
    });
    return { current };
  });

  app.get('/crisis/safe-t/:patientId', async (request) => safeTHistory(app.db, me(request), patient(request)));
  app.post('/crisis/safe-t', async (request) => saveSafeT(app.db, me(request), bodyOf(request)));

  app.get('/crisis/nssi/:patientId', async (request) => nssiHistory(app.db, me(request), patient(request)));
  app.post('/crisis/nssi', async (request) => saveNssi(app.db, me(request), bodyOf(request)));

  app.get('/crisis/safety-plans/:patientId', async (request) => safetyPlan(app.db, me(request), patient(request)));
  app.post('/crisis/safety-plans', async (request) => ({
    plan: createSafetyPlan(app.db, me(request), bodyOf(request)),
  }));
  app.put('/crisis/safety-plans/:planId', async (request) => ({
    plan: updateSafetyPlan(app.db, me(request), idParam(request, 'planId'), bodyOf(request)),
  }));
  app.post('/crisis/safety-plans/:planId/review', async (request) => ({
    plan: reviewSafetyPlan(app.db, me(request), idParam(request, 'planId')),
  }));

  app.get('/patients/:id/emergency-resources', async (request) =>
    emergencyResources(app.db, me(request), idParam(request)),
  );
  app.put('/patients/:id/emergency-resources', async (request) =>
    saveEmergencyResources(app.db, me(request), idParam(request), bodyOf(request)),
  );

  app.get('/crisis/workflow/:patientId', async (request) => workflowOf(app.db, me(request), patient(request)));
  app.post('/crisis/workflow/start', async (request) => startWorkflow(app.db, me(request), bodyOf(request)));
  app.post('/crisis/workflow/:workflowId/advance', async (request) =>
    advanceWorkflow(app.db, me(request), idParam(request, 'workflowId'), bodyOf(request)),
  );
  app.post('/crisis/workflow/:workflowId/resolve', async (request) =>
    resolveWorkflow(app.db, me(request), idParam(request, 'workflowId')),
  );

  app.get('/patients/acuity-board', async (request) => acuityBoard(app.db, me(request)));

  // Signed out on purpose: a person at risk must not need an account to be screened.
  app.post('/public/lethality-screen', async (request) => lethalityScreen(bodyOf(request)));
};
