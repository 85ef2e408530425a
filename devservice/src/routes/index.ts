import type { FastifyPluginAsync } from 'fastify';
import { healthRoutes } from './health.js';

/** Every API area, each mounted under /api. Add a new area's module here. */
export const apiRoutes: readonly FastifyPluginAsync[] = [healthRoutes];
