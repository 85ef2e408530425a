import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { outcomeRoutes } from './routes.js';
import { supervisionNoteSeeder } from './seed.js';

/** Outcome summaries over the assessments area's records, and the supervision notes kept beside them. */
export const area: Area = {
  name: 'outcomes',
  uses: ['assessments', 'auth', 'patients', 'risk'],
  routes: outcomeRoutes,
  migrations,
  seeders: [supervisionNoteSeeder],
};
