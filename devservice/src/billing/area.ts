import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { billingRoutes } from './routes.js';
import { billingSeeder } from './seed.js';

/** Client billing: policy, identity, rate card, payment requests, plans, estimates and superbills. */
export const area: Area = {
  name: 'billing',
  uses: ['auth', 'patients', 'sessions', 'standins'],
  routes: billingRoutes,
  migrations,
  seeders: [billingSeeder],
};
