import { phrase } from '../../core/i18n';
import { IconUserCheck } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { traineeArea } from '../../core/routes/wraps';

/** Supervision, and the record shared by link. */
export const supervisionFeature: FeatureManifest = {
  name: 'supervision',
  pages: {
    TraineeSupervision: unbuilt('Supervision'),
    SupervisionSharePublic: unbuilt('Shared supervision record'),
  },
  routes: [
    { group: 'public', path: '/supervision-share/:token', page: 'SupervisionSharePublic' },
    { path: '/t/supervision', phone: '/m/supervision', page: 'TraineeSupervision', guards: [traineeArea] },
  ],
  nav: [{ label: 'Supervision', path: '/t/supervision', icon: IconUserCheck }],
  titles: { supervision: phrase('Supervision') },
};
