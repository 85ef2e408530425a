import type { Area } from '../area.js';
import { outcomeRoutes } from './routes.js';

/** Outcome summaries over the assessments area's records (no tables of its own). */
export const area: Area = { name: 'outcomes', routes: outcomeRoutes };
