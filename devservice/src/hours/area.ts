import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { hoursRoutes } from './routes.js';
import { hoursSeeder } from './seed.js';

/** Hours toward licensure: categories per program, entries, totals, imports and share links. */
export const area: Area = { name: 'hours', uses: ['auth'], routes: hoursRoutes, migrations, seeders: [hoursSeeder] };
