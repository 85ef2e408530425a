import { phrase } from '../../core/i18n';
import { page, type FeatureManifest } from '../../core/features/manifest';

/** Bringing a client in from another record system. */
export const importFeature: FeatureManifest = {
  name: 'import',
  pages: { ChartImport: page(() => import('./ChartImport')) },
  routes: [{ phone: '/m/paste', page: 'ChartImport' }],
  slots: { 'workspace.quick-import': () => import('./QuickImport') },
  titles: { paste: phrase('Import a client') },
};
