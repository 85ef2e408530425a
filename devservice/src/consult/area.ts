import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { consultRoutes } from './routes.js';
import { consultSeeder } from './seed.js';

/** The consult page's conversations, answered by the AI provider, and saving their output to the chart. */
export const area: Area = {
  name: 'consult',
  uses: ['agent', 'auth', 'patients', 'plans'],
  routes: consultRoutes,
  migrations,
  seeders: [consultSeeder],
};
