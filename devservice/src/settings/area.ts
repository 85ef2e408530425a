import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { settingsRoutes } from './routes.js';

/** Each clinician's settings. */
export const area: Area = { name: 'settings', routes: settingsRoutes, migrations };
