import { phrase } from '../../core/i18n';
import { IconFileDescription, IconReceipt } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { licensedOnly, mobileTo } from '../../core/routes/wraps';

/** Billing and insurance claims. */
export const billingFeature: FeatureManifest = {
  name: 'billing',
  assistant: [
    {
      surface: 'billing',
      label: phrase('Billing'),
      paths: ['/billing'],
    },
  ],
  pages: {
    Billing: unbuilt('Billing'),
    Claims: unbuilt('Claims'),
  },
  routes: [
    { path: '/billing', phone: '/m/billing', page: 'Billing', guards: [mobileTo('/m/billing')] },
    { path: '/claims', phone: '/m/claims', page: 'Claims', guards: [licensedOnly, mobileTo('/m/claims')] },
  ],
  nav: [
    { label: 'Billing', path: '/billing', icon: IconReceipt },
    { label: 'Claims', icon: IconFileDescription },
  ],
  titles: { billing: phrase('Billing'), claims: phrase('Claims') },
};
