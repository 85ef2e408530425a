import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { migrations } from './migrations.js';
import { planRecords } from './records.js';
import { planRoutes } from './routes.js';
import { planSeeder } from './seed.js';

registerChartRecords(planRecords);

/** Treatment plans with measurable goals, and the plan template library. */
export const area: Area = {
  name: 'plans',
  uses: ['auth', 'patients', 'assessments'],
  routes: planRoutes,
  migrations,
  seeders: [planSeeder],
};
