import type { Area } from '../area.js';
import { pushRoutes } from './routes.js';

/** Mobile push device registration. */
export const area: Area = { name: 'push', uses: ['auth'], routes: pushRoutes };
