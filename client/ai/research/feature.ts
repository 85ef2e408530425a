import { phrase } from '../../core/i18n';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** Research briefs. */
export const researchFeature: FeatureManifest = {
  name: 'research',
  pages: { Briefs: unbuilt('Briefs') },
  routes: [{ path: '/briefs', phone: '/m/briefs', page: 'Briefs', guards: [mobileTo('/m/briefs')] }],
  titles: { briefs: phrase('Briefs') },
};
