import { phrase } from '../../core/i18n';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { chartMobile } from '../../core/routes/wraps';

/** One client's chart: its frame, header and the tabs other features fill. */
export const chartFeature: FeatureManifest = {
  name: 'chart',
  assistant: [
    {
      surface: 'patient_detail',
      label: phrase('Client chart'),
      paths: ['/patients/#*'],
      starters: [
        {
          label: phrase('Prepare session'),
          prompt: 'Prepare me for my next session with this client: recent themes, open goals and anything to follow up.',
        },
        { label: phrase('Risk review'), prompt: "Review this client's risk history and latest screens, and tell me what to watch for." },
        { label: phrase('Draft message'), prompt: 'Draft a warm secure portal message for this client and ask me before sending.' },
      ],
    },
  ],
  pages: {
    PatientDetail: page(() => import('./PatientDetail')),
  },
  routes: [{ path: '/patients/:id', phone: '/m/clients/:id', page: 'PatientDetail', guards: [chartMobile] }],
};
