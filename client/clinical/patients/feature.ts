import { phrase } from '../../core/i18n';
import { IconUsers } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, redirect } from '../../core/routes/wraps';

/** The caseload: the list of clients, adding and importing them. */
export const patientsFeature: FeatureManifest = {
  name: 'patients',
  pages: {
    Patients: page(() => import('./Patients')),
  },
  routes: [
    { path: '/patients', phone: '/m/clients', page: 'Patients', guards: [mobileTo('/m/clients')] },
    { path: '/t/cases', element: redirect('/patients') },
  ],
  nav: [{ label: 'Clients', path: '/patients', icon: IconUsers }],
  titles: { patients: phrase('Clients'), clients: phrase('Clients') },
};
