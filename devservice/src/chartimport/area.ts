import type { Area } from '../area.js';
import { routes } from './routes.js';

/** Bringing a client in from another record system: extraction, aggregation and the review chat. */
export const area: Area = { name: 'chartimport', uses: ['assessments', 'auth'], routes };
