import { phrase } from '../../core/i18n';
import { IconUsers } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, redirect } from '../../core/routes/wraps';

/** The caseload: the list of clients, adding and importing them. */
export const patientsFeature: FeatureManifest = {
  name: 'patients',
  assistant: [
    {
      surface: 'trainee_cases',
      label: phrase('Cases'),
      paths: ['/t/cases*'],
      starters: [
        { label: phrase('Supervision cases'), prompt: 'Which of my cases should I bring to supervision this week, and why?' },
        { label: phrase('Quiet cases'), prompt: 'Which of my cases have gone quiet: no session or contact in a while?' },
        { label: phrase('Case snapshots'), prompt: 'Give me a one-line snapshot of each of my active cases.' },
      ],
    },
    {
      surface: 'patients',
      label: phrase('Patients'),
      paths: ['/patients'],
      starters: [
        { label: phrase('Rank urgency'), prompt: 'Rank my clients by who needs attention first, with a one-line reason each.' },
        {
          label: phrase('Overdue assessments'),
          prompt:
            'Find clients who may be overdue for PHQ-9, GAD-7, PCL-5, or risk check-ins and show a batch preview before creating anything.',
        },
        {
          label: phrase('Draft outreach'),
          prompt: 'Draft a short outreach message for clients I have not seen in a while, and ask me before sending.',
        },
      ],
    },
  ],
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
