import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { bodyOf, idField, idParam, publicOrigin, queryOf, text } from '../http.js';
import { draftPlan, fillGoal, generateTemplate } from './draft.js';
import { newVersion, signPlan, unlockPlan } from './lifecycle.js';
import {
  addGoal,
  createPlan,
  deleteGoal,
  goalInput,
  markReviewed,
  planOf,
  planView,
  updateGoal,
  updateSummary,
} from './store.js';
import {
  applyTemplate,
  archiveTemplate,
  cloneShared,
  cohortFeed,
  createTemplate,
  getTemplate,
  listTemplates,
  sharedView,
  shareTemplate,
  unshareTemplate,
  updateTemplate,
} from './templates.js';

/** A chart's treatment plan and the template library. */
export const planRoutes: FastifyPluginAsync = async (app) => {
  // The plan and chart records are the clinical record: staff accounts of the front desk neither read nor write them.
  const me = requireClinician;
  const viewOf = (therapistId: number, planId: number) =>
    planView(app.db, therapistId, planOf(app.db, therapistId, planId).patient_id);

  app.get('/treatment-plans/:patientId', async (request) =>
    planView(app.db, me(request), idParam(request, 'patientId')),
  );

  app.post('/treatment-plans', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const plan = createPlan(app.db, therapistId, idField(body, 'patient_id'), text(body, 'summary', { max: 8000 }));
    return { plan: viewOf(therapistId, plan.id).plan };
  });

  app.put('/treatment-plans/:planId', async (request) => {
    const therapistId = me(request);
    const plan = updateSummary(
      app.db,
      therapistId,
      idParam(request, 'planId'),
      text(bodyOf(request), 'summary', { max: 8000 }),
    );
    return { plan: viewOf(therapistId, plan.id).plan };
  });

  app.post('/treatment-plans/:patientId/draft', async (request) =>
    draftPlan(app.ai, app.db, me(request), idParam(request, 'patientId')),
  );

  app.post('/treatment-plans/:planId/goals', async (request) =>
    addGoal(app.db, me(request), idParam(request, 'planId'), goalInput(bodyOf(request))),
  );

  app.put('/treatment-plans/:planId/goals/:goalId', async (request) =>
    updateGoal(app.db, me(request), idParam(request, 'planId'), idParam(request, 'goalId'), bodyOf(request)),
  );

  app.delete('/treatment-plans/:planId/goals/:goalId', async (request) => {
    deleteGoal(app.db, me(request), idParam(request, 'planId'), idParam(request, 'goalId'));
    return { ok: true };
  });

  app.post('/treatment-plans/:planId/goals/:goalId/fill-with-ai', async (request) =>
    fillGoal(app.ai, app.db, me(request), idParam(request, 'planId'), idParam(request, 'goalId')),
  );

  app.post('/treatment-plans/:planId/review', async (request) => {
    const therapistId = me(request);
    return viewOf(therapistId, markReviewed(app.db, therapistId, idParam(request, 'planId')).id);
  });

  app.post('/treatment-plans/:planId/sign', { bodyLimit: 1024 * 1024 }, async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const plan = signPlan(app.db, therapistId, idParam(request, 'planId'), body.signer_name, body.signature);
    return viewOf(therapistId, plan.id);
  });

  app.post('/treatment-plans/:planId/unlock', async (request) => {
    const therapistId = me(request);
    return viewOf(therapistId, unlockPlan(app.db, therapistId, idParam(request, 'planId')).id);
  });

  app.post('/treatment-plans/:planId/new-version', async (request) => {
    const therapistId = me(request);
    return viewOf(therapistId, newVersion(app.db, therapistId, idParam(request, 'planId')).id);
  });

  app.post('/treatment-plans/:planId/apply-template', async (request) =>
    applyTemplate(app.db, me(request), idParam(request, 'planId'), idField(bodyOf(request), 'template_id')),
  );

  // The library. "cohort", "generate" and "shared" are fixed words, so they are routed before ":templateId".
  const shareUrl = (token: string) => `${publicOrigin(app)}/treatment-plan-templates/shared/${token}`;

  app.get('/treatment-plan-templates', async (request) => ({
    templates: listTemplates(app.db, me(request), queryOf(request)),
  }));

  app.get('/treatment-plan-templates/cohort', async (request) => {
    const limit = Math.min(50, Math.max(1, Number(queryOf(request).limit) || 20));
    return cohortFeed(app.db, me(request), limit);
  });

  app.post('/treatment-plan-templates/generate', async (request) => {
    me(request);
    return generateTemplate(app.ai, bodyOf(request));
  });

  app.get('/treatment-plan-templates/shared/:token', async (request) =>
    sharedView(app.db, me(request), (request.params as { token: string }).token),
  );

  app.post('/treatment-plan-templates/shared/:token/clone', async (request) =>
    cloneShared(app.db, me(request), (request.params as { token: string }).token),
  );

  app.get('/treatment-plan-templates/:templateId', async (request) => ({
    template: getTemplate(app.db, me(request), idParam(request, 'templateId')),
  }));

  app.post('/treatment-plan-templates', async (request) => ({
    template: createTemplate(app.db, me(request), bodyOf(request)),
  }));

  app.patch('/treatment-plan-templates/:templateId', async (request) => ({
    template: updateTemplate(app.db, me(request), idParam(request, 'templateId'), bodyOf(request)),
  }));

  app.delete('/treatment-plan-templates/:templateId', async (request) => {
    archiveTemplate(app.db, me(request), idParam(request, 'templateId'));
    return { ok: true };
  });

  app.post('/treatment-plan-templates/:templateId/share', async (request) =>
    shareTemplate(app.db, me(request), idParam(request, 'templateId'), shareUrl),
  );

  app.post('/treatment-plan-templates/:templateId/unshare', async (request) =>
    unshareTemplate(app.db, me(request), idParam(request, 'templateId')),
  );
};
