import { phrase } from '../../core/i18n';
import { IconAlertTriangle } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mNotForTrainees, mobileTo, notForTrainees } from '../../core/routes/wraps';

/** Risk and safety: the high-acuity board and the private danger screen. */
export const riskFeature: FeatureManifest = {
  name: 'risk',
  pages: {
    HighAcuityBoard: unbuilt('High-acuity board'),
    PublicLethalityScreen: unbuilt('Danger assessment'),
  },
  routes: [
    {
      path: '/acuity',
      phone: '/m/acuity',
      page: 'HighAcuityBoard',
      guards: [notForTrainees, mobileTo('/m/acuity')],
      phoneGuards: [mNotForTrainees],
    },
    { group: 'public', path: '/lethality-screen', page: 'PublicLethalityScreen' },
  ],
  nav: [{ label: 'Acuity', path: '/acuity', icon: IconAlertTriangle }],
  titles: { acuity: phrase('High-acuity board') },
};
