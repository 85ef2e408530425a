import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { assessmentRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { assessmentRoutes } from './routes.js';
import { assessmentHistorySeeder } from './seed.js';

registerChartRecords(assessmentRecords);

/** Measures: the instrument library, administrations, client links, check-ins and their alerts. */
export const area: Area = {
  name: 'assessments',
  uses: ['auth', 'patients', 'preferences'],
  routes: assessmentRoutes,
  migrations,
  seeders: [assessmentHistorySeeder],
};
