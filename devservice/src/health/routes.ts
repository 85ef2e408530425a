import type { FastifyPluginAsync } from 'fastify';
import { SERVICE_NAME, SERVICE_VERSION } from '../config.js';

export const healthRoutes: FastifyPluginAsync = async (app) => {
  app.get('/health', async () => ({
    status: 'ok',
    service: SERVICE_NAME,
    demo: app.config.demo,
    version: SERVICE_VERSION,
  }));
};
