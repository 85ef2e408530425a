import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { diagramRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { genogramRoutes } from './routes.js';
import { genogramSeeder } from './seed.js';

registerChartRecords(diagramRecords);

/** Family maps and ecomaps of a chart, with the versioned store the canvas shares. */
export const area: Area = {
  name: 'genograms',
  uses: ['auth', 'documents', 'patients'],
  routes: genogramRoutes,
  migrations,
  seeders: [genogramSeeder],
};
