import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { agentRoutes } from './routes.js';
import { seeders } from './seed.js';

export const area: Area = {
  name: 'agent',
  uses: ['assessments', 'auth', 'dashboard', 'patients', 'preferences', 'risk', 'schedule'],
  routes: agentRoutes,
  migrations,
  seeders,
};
