import { phrase } from '../../core/i18n';
import { IconApps } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** The clinical apps catalogue: each tool opens on its own or inside a client's chart (the tools' own features route them). */
export const appsFeature: FeatureManifest = {
  name: 'apps',
  pages: { Apps: page(() => import('./Apps')) },
  routes: [{ path: '/apps', phone: '/m/apps', page: 'Apps', guards: [mobileTo('/m/apps')] }],
  nav: [{ label: 'Apps', path: '/apps', icon: IconApps }],
  titles: { apps: phrase('Apps') },
};
