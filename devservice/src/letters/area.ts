import type { Area } from '../area.js';
import { registerChartRecords } from '../shared/chartRecords.js';
import { letterRecords } from './chartRecords.js';
import { letterRoutes } from './routes.js';

registerChartRecords(letterRecords);

/** Letters drafted from a chart (their table came with the caseload's migration 10). */
export const area: Area = { name: 'letters', uses: ['auth', 'patients', 'schedule', 'sessions'], routes: letterRoutes };
