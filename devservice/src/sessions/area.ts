import type { Area } from '../area.js';
import { sessionRoutes } from './routes.js';

/** A chart's sessions and notes (its table came with the caseload's migration 10). */
export const area: Area = { name: 'sessions', routes: sessionRoutes };
