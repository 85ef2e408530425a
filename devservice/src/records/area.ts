import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { recordRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { recordRoutes } from './routes.js';
import { recordsDemoSeeder } from './seed.js';

/** A chart's smaller records: flags, episodes of care, contacts and releases, linked charts, checklists. */
export const area: Area = {
  name: 'records',
  uses: ['auth', 'patients', 'portal'],
  routes: recordRoutes,
  migrations,
  seeders: [recordsDemoSeeder],
};

registerChartRecords(recordRecords);
