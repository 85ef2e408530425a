import { phrase } from '../../core/i18n';
import { IconUserCheck } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { traineeArea } from '../../core/routes/wraps';

/** The supervisee's supervision notebook, and the questions shared with the supervisor by link. */
export const supervisionFeature: FeatureManifest = {
  name: 'supervision',
  assistant: [
    {
      surface: 'trainee_supervision',
      label: phrase('Supervision'),
      paths: ['/t/supervision*'],
      starters: [
        { label: phrase('Bring to supervision'), prompt: 'Help me decide what to bring to supervision this week.' },
        { label: phrase('Case presentation'), prompt: 'Help me structure a short case presentation for supervision.' },
        { label: phrase('Supervisor questions'), prompt: 'Suggest good questions to ask my supervisor about a case.' },
      ],
    },
  ],
  pages: {
    TraineeSupervision: page(() => import('./SupervisionNotebook')),
    SupervisionSharePublic: page(() => import('./SupervisionSharePublic')),
  },
  routes: [
    { group: 'public', path: '/supervision-share/:token', page: 'SupervisionSharePublic' },
    { path: '/t/supervision', phone: '/m/supervision', page: 'TraineeSupervision', guards: [traineeArea] },
  ],
  nav: [{ label: 'Supervision', path: '/t/supervision', icon: IconUserCheck }],
  titles: { supervision: phrase('Supervision') },
};
