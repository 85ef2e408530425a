import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { outreachRoutes } from './routes.js';
import { seeders } from './seed.js';

/** Proactive outreach: rules per clinician and the drafts waiting for their approval. */
export const area: Area = { name: 'outreach', uses: ['auth'], routes: outreachRoutes, migrations, seeders };
