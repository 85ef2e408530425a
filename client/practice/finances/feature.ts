import { phrase } from '../../core/i18n';
import { IconCoin } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** The practice's money: income, expenses, payouts. */
export const financesFeature: FeatureManifest = {
  name: 'finances',
  pages: { Finances: unbuilt('Finances') },
  routes: [{ path: '/finances', phone: '/m/finances', page: 'Finances', guards: [mobileTo('/m/finances')] }],
  nav: [{ label: 'Finances', path: '/finances', icon: IconCoin }],
  titles: { finances: phrase('Finances') },
};
