import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { portalDemoSeeder } from './seed.js';

/** Which charts a portal account sees, and the demo client's own chart. */
export const area: Area = {
  name: 'portal',
  migrations,
  seeders: [portalDemoSeeder],
};
