import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { patientRoutes } from './routes.js';
import { caseloadSeeder } from './seed.js';

/** The caseload and the chart around it; the demo caseloads. */
export const area: Area = { name: 'patients', routes: patientRoutes, migrations, seeders: [caseloadSeeder] };
