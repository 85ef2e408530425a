import type { FastifyPluginAsync } from 'fastify';
import { authRoutes } from './auth.js';
import { healthRoutes } from './health.js';
import { pushRoutes } from './push.js';
import { adminAuthRoutes, clientAuthRoutes } from './realmAuth.js';

/** Every API area, each mounted under /api. Add a new area's module here. */
export const apiRoutes: readonly FastifyPluginAsync[] = [healthRoutes, authRoutes, adminAuthRoutes, clientAuthRoutes, pushRoutes];
