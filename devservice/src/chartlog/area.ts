import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { chartLogRoutes } from './routes.js';
import { chartLogSeeder } from './seed.js';

/** Across a chart's records: its timeline, the full-record export, field and access history, and tasks. */
export const area: Area = {
  name: 'chartlog',
  uses: ['auth', 'patients'],
  routes: chartLogRoutes,
  migrations,
  seeders: [chartLogSeeder],
};
