import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { researchRoutes } from './routes.js';

/** Research syntheses on request, kept or deleted, and the news feed. */
export const area: Area = {
  name: 'research',
  uses: ['auth'],
  routes: researchRoutes,
  migrations,
};
