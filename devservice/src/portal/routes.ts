import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { bodyOf, type Fields } from '../http.js';
import { activeChart } from './charts.js';
import { portalCheckinView, portalCheckins, submitPortalCheckin } from './checkins.js';
import { inviteRoutes } from './invites.js';
import { clientSignInRoutes } from './signIn.js';
import { appointmentRoutes } from './appointments.js';
import { clinicianPortalRoutes } from './clinician.js';
import { homeRoutes } from './home.js';
import { messageRoutes } from './messages.js';
import { careRequestRoutes } from './careRequests.js';
import { publicProfileRoutes } from './publicProfiles.js';
import { pdfFormRoutes } from './pdfForms.js';

/** The portal's sign-in paths and the signed-in client's pages, each for the chart the portal is acting for. */
export const portalRoutes: FastifyPluginAsync = async (app) => {
  await app.register(inviteRoutes);
  await app.register(clientSignInRoutes);
  await app.register(homeRoutes);
  await app.register(messageRoutes);
  await app.register(appointmentRoutes);
  await app.register(clinicianPortalRoutes);
  await app.register(publicProfileRoutes);
  await app.register(careRequestRoutes);
  await app.register(pdfFormRoutes);
  const token = (request: FastifyRequest) => String((request.params as { token: string }).token).slice(0, 100);
  app.get('/client-portal/assessments', async (request) => portalCheckins(app.db, activeChart(app.db, request)));
  app.get('/client-portal/assessments/:token', async (request) =>
    portalCheckinView(app.db, activeChart(app.db, request), token(request)),
  );
  app.post('/client-portal/assessments/:token', async (request) =>
    submitPortalCheckin(app.db, activeChart(app.db, request), token(request), (bodyOf(request) as Fields).responses),
  );
};
