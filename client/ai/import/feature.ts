import { phrase } from '../../core/i18n';
import { pending, type FeatureManifest } from '../../core/features/manifest';

/** Bringing a client in from another record system. */
export const importFeature: FeatureManifest = {
  name: 'import',
  // Pasting and the live scrub preview work; documents and the review of the draft are to come.
  pages: { ChartImport: pending(() => import('./ChartImport')) },
  routes: [{ phone: '/m/paste', page: 'ChartImport' }],
  titles: { paste: phrase('Import a client') },
};
