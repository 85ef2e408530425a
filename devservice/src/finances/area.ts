import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { financesRoutes } from './routes.js';
import { financesSeeder } from './seed.js';

/** Practice finances: collected, outstanding, expenses, goal and pace, tax set-aside, payouts. */
export const area: Area = {
  name: 'finances',
  uses: ['auth', 'billing', 'standins'],
  routes: financesRoutes,
  migrations,
  seeders: [financesSeeder],
};
