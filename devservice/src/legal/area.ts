import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { legalRoutes } from './routes.js';
import { legalSeeder } from './seed.js';

/** The legal documents in force and each clinician's acceptances. */
export const area: Area = { name: 'legal', uses: ['auth'], routes: legalRoutes, migrations, seeders: [legalSeeder] };
