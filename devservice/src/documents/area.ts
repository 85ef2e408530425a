import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { documentRecords } from './chartRecords.js';
import { migrations } from './migrations.js';
import { documentRoutes } from './routes.js';

/** A chart's document vault and intake sources. */
export const area: Area = {
  name: 'documents',
  uses: ['auth', 'patients', 'records'],
  routes: documentRoutes,
  migrations,
};

registerChartRecords(documentRecords);
