import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { riskRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { riskRoutes } from './routes.js';
import { riskSeeder } from './seed.js';

registerChartRecords(riskRecords);

/** Risk and safety: levels, SAFE-T, self-injury, safety plans, resources, crisis workflows, the board, the public danger screen. */
export const area: Area = {
  name: 'risk',
  uses: ['assessments', 'auth', 'patients', 'sessions'],
  routes: riskRoutes,
  migrations,
  seeders: [riskSeeder],
};
