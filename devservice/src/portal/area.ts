import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { portalRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { portalRoutes } from './routes.js';
import { portalDemoSeeder } from './seed.js';

registerChartRecords(portalRecords);

/** Which charts a portal account sees, the client's check-ins there, and the demo client's own chart. */
export const area: Area = {
  name: 'portal',
  uses: ['assessments', 'auth', 'frontdesk', 'patients'],
  routes: portalRoutes,
  migrations,
  seeders: [portalDemoSeeder],
};
