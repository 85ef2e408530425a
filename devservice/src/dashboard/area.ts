import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { dashboardRoutes } from './routes.js';
import { seeders } from './seed.js';

/** The homes' summaries and the onboarding wizards. */
export const area: Area = {
  name: 'dashboard',
  uses: ['auth', 'hours', 'outcomes', 'patients', 'risk', 'schedule'],
  routes: dashboardRoutes,
  migrations,
  seeders,
};
