import type { Area } from '../area.js';
import { healthRoutes } from './routes.js';

/** Whether the service is up. */
export const area: Area = { name: 'health', uses: [], routes: healthRoutes };
