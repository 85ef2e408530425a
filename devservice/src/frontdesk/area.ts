import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { frontDeskRoutes } from './routes.js';
import { seeders } from './seed.js';

/** The front desk's inquiries: booking requests waiting for someone to answer them. */
export const area: Area = {
  name: 'frontdesk',
  uses: ['auth', 'practice'],
  routes: frontDeskRoutes,
  migrations,
  seeders,
};
