import type { Area } from '../area.js';
import './closeout.js';
import { migrations } from './migrations.js';
import { proposalRoutes } from './routes.js';
import { seeders } from './seed.js';

/** Prepared work from the assistant that waits for the clinician's decision, with its timeline. */
export const area: Area = {
  name: 'proposals',
  uses: ['auth', 'patients', 'risk', 'sessions'],
  routes: proposalRoutes,
  migrations,
  seeders,
};
