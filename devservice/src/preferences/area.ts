import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { preferenceRoutes } from './routes.js';
import { seeders } from './seed.js';

/** Preferences the assistant learned from the clinician's own edits and choices. */
export const area: Area = { name: 'preferences', routes: preferenceRoutes, migrations, seeders };
