import { phrase } from '../../core/i18n';
import { IconCoin } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** The practice's money: income, expenses, payouts. */
export const financesFeature: FeatureManifest = {
  name: 'finances',
  pages: { Finances: page(() => import('./FinancesPage')), MobileFinances: page(() => import('./MobileFinances')) },
  routes: [
    { path: '/finances', page: 'Finances', guards: [mobileTo('/m/finances')] },
    { phone: '/m/finances', page: 'MobileFinances' },
  ],
  nav: [{ label: 'Finances', path: '/finances', icon: IconCoin }],
  titles: { finances: phrase('Finances') },
};
