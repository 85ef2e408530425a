import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { frontDeskRoutes } from './routes.js';
import { seeders } from './seed.js';

/** The front desk: the inquiry queue, the practice line's calls, intake placement and the compliance calendar. */
export const area: Area = {
  name: 'frontdesk',
  uses: ['auth', 'patients', 'practice', 'schedule', 'standins'],
  routes: frontDeskRoutes,
  migrations,
  seeders,
};
