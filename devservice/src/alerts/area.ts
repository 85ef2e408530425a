import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { alertRoutes } from './routes.js';
import { alertsSeeder } from './seed.js';

/** The header bell's alerts. */
export const area: Area = { name: 'alerts', uses: ['auth'], routes: alertRoutes, migrations, seeders: [alertsSeeder] };
