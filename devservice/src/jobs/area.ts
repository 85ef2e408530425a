import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { jobRoutes } from './routes.js';
import { jobsSeeder } from './seed.js';

/** Background work: tasks, workflows with approvals, standing orders, and their live feed. */
export const area: Area = {
  name: 'jobs',
  uses: ['agent', 'assessments', 'auth', 'chartlog', 'patients', 'proposals'],
  routes: jobRoutes,
  migrations,
  seeders: [jobsSeeder],
};
