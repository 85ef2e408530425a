import type { FastifyPluginAsync } from 'fastify';
import { alertRoutes } from './alerts.js';
import { authRoutes } from './auth.js';
import { desktopLoginRoutes } from './desktopLogin.js';
import { healthRoutes } from './health.js';
import { legalRoutes } from './legal.js';
import { patientRoutes } from './patients.js';
import { pushRoutes } from './push.js';
import { telehealthRoutes } from './telehealth.js';
import { adminAuthRoutes, clientAuthRoutes } from './realmAuth.js';
import { settingsRoutes } from './settings.js';

/** Every API area, each mounted under /api. Add a new area's module here. */
export const apiRoutes: readonly FastifyPluginAsync[] = [healthRoutes, authRoutes, adminAuthRoutes, clientAuthRoutes, pushRoutes, legalRoutes, alertRoutes, patientRoutes, telehealthRoutes, desktopLoginRoutes, settingsRoutes];
