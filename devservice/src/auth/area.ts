import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { adminAuthRoutes, clientAuthRoutes } from './realmRoutes.js';
import { authRoutes } from './routes.js';
import { accountsSeeder } from './seed.js';

/** Sign-in for clinicians, administrators and portal clients; the demo accounts. */
export const area: Area = {
  name: 'auth',
  uses: [],
  routes: async (app) => {
    await app.register(authRoutes);
    await app.register(adminAuthRoutes);
    await app.register(clientAuthRoutes);
  },
  migrations,
  seeders: [accountsSeeder],
};
