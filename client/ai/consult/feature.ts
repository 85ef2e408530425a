import { phrase } from '../../core/i18n';
import { IconMessageCircle } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** Consulting the assistant as a supervisor would be consulted. */
export const consultFeature: FeatureManifest = {
  name: 'consult',
  pages: { Supervisor: unbuilt('Consult') },
  routes: [{ path: '/consult', phone: '/m/consult', page: 'Supervisor', guards: [mobileTo('/m/consult')] }],
  nav: [{ label: 'Consult', path: '/consult', icon: IconMessageCircle }],
  titles: { consult: phrase('Consult') },
};
