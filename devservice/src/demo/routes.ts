import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { createDemoPatient } from './demoPatient.js';

/** Demo data on request: a fresh client to try the chart, notes and outcomes on. */
export const demoRoutes: FastifyPluginAsync = async (app) => {
  app.post('/seed/demo-patient', async (request, reply) => {
    const therapistId = requireClinician(request);
    return reply.code(201).send(createDemoPatient(app.db, therapistId));
  });
};
