import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { scheduleRoutes } from './routes.js';
import { scheduleSeeder } from './seed.js';

/** The clinician's calendar: appointments, attendance, waitlist, state authorizations, feed and import. */
export const area: Area = {
  name: 'schedule',
  uses: ['auth', 'patients', 'proposals'],
  routes: scheduleRoutes,
  migrations,
  seeders: [scheduleSeeder],
};
