import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { sessionRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { routes } from './routes.js';
import { phrasesSeeder, sessionsSeeder } from './seed.js';

registerChartRecords(sessionRecords);

/** A chart's sessions and notes (its table came with the caseload's migration 10). */
export const area: Area = {
  name: 'sessions',
  uses: ['auth', 'patients'],
  routes,
  migrations,
  seeders: [sessionsSeeder, phrasesSeeder],
};
