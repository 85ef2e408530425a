import type { Area } from '../area.js';
import { caseloadRoutes } from './routes.js';
import { caseloadSeeder } from './seed.js';

/** The caseload list and chart overview, gathered from the areas that own each part; the demo caseloads. */
export const area: Area = {
  name: 'caseload',
  uses: ['assessments', 'auth', 'patients', 'portal', 'risk', 'schedule', 'sessions'],
  routes: caseloadRoutes,
  seeders: [caseloadSeeder],
};
