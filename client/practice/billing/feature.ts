import { phrase } from '../../core/i18n';
import { IconFileDescription, IconReceipt } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { licensedOnly, mLicensedOnly, mobileTo } from '../../core/routes/wraps';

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
    Billing: page(() => import('./BillingPage')),
    MobileBilling: page(() => import('./MobileBilling')),
    Claims: page(() => import('./ClaimsPage')),
    MobileClaims: page(() => import('./MobileClaims')),
  },
  routes: [
    { path: '/billing', page: 'Billing', guards: [mobileTo('/m/billing')] },
    { phone: '/m/billing', page: 'MobileBilling' },
    { path: '/claims', page: 'Claims', guards: [licensedOnly, mobileTo('/m/claims')] },
    { phone: '/m/claims', page: 'MobileClaims', guards: [mLicensedOnly] },
  ],
  nav: [
    { label: 'Billing', path: '/billing', icon: IconReceipt },
    { label: 'Claims', icon: IconFileDescription },
  ],
  titles: { billing: phrase('Billing'), claims: phrase('Claims') },
};
