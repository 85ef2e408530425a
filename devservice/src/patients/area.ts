import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { patientRoutes } from './routes.js';

/** The chart records: who the clients are and what their charts hold. */
export const area: Area = { name: 'patients', uses: ['auth'], routes: patientRoutes, migrations };
