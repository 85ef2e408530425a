import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { preferenceRoutes } from './routes.js';
import { seeders } from './seed.js';

/** The assistant's settings the clinician chose, and the preferences it learned from their own edits and choices. */
export const area: Area = { name: 'preferences', uses: ['auth'], routes: preferenceRoutes, migrations, seeders };
