import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { consentRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { consentRoutes } from './routes.js';
import { consentsDemoSeeder } from './seed.js';

/** Forms, e-signature requests and packets, the consent overview and the intake checklist of a chart. */
export const area: Area = {
  name: 'consents',
  uses: ['agent', 'auth', 'documents', 'patients', 'portal', 'records'],
  routes: consentRoutes,
  migrations,
  seeders: [consentsDemoSeeder],
};

registerChartRecords(consentRecords);
