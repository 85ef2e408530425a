import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { claimsRoutes } from './routes.js';
import { claimsSeeder } from './seed.js';

/** Insurance claims: 837P out through the clearinghouse, 835 remittance posted back, denials worked. */
export const area: Area = {
  name: 'claims',
  uses: ['auth', 'billing', 'patients', 'standins'],
  routes: claimsRoutes,
  migrations,
  seeders: [claimsSeeder],
};
