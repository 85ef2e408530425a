import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { supervisionRoutes } from './routes.js';
import { supervisionSeeder } from './seed.js';

/**
 * The supervisee's supervision notebook (queued questions, discussions, to-dos) and the private
 * links through which a supervisor without an account reads the questions and replies.
 */
export const area: Area = {
  name: 'supervision',
  uses: ['auth', 'patients', 'agent'],
  routes: supervisionRoutes,
  migrations,
  seeders: [supervisionSeeder],
};
