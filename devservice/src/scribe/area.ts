import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { routes } from './routes.js';
import { transcriptsSeeder } from './seed.js';

/** Note drafting: generation, source checks, templates, drafts, audio, transcripts, process notes. */
export const area: Area = {
  name: 'scribe',
  uses: ['auth', 'patients', 'sessions'],
  routes,
  migrations,
  seeders: [transcriptsSeeder],
};
