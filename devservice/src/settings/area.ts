import type { Area } from '../area.js';
import { defaultsRoutes } from './defaults.js';
import { migrations } from './migrations.js';
import { practiceRoutes } from './practice.js';
import { profileRoutes } from './profile.js';
import { settingsRoutes } from './routes.js';
import { supportRoutes } from './support.js';

/** Each clinician's settings. */
export const area: Area = {
  name: 'settings',
  uses: ['auth', 'practice', 'preferences', 'schedule'],
  routes: async (app) => {
    await app.register(settingsRoutes);
    await app.register(profileRoutes);
    await app.register(defaultsRoutes);
    await app.register(supportRoutes);
    await app.register(practiceRoutes);
  },
  migrations,
};
