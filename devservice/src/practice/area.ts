import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { practiceConsoleRoutes } from './routes.js';
import { seeders } from './seed.js';

/** The group practice: its record, members, today's figures, intake queue and back-office drafts. */
export const area: Area = {
  name: 'practice',
  uses: ['auth', 'patients', 'schedule', 'sessions'],
  routes: practiceConsoleRoutes,
  migrations,
  seeders,
};
