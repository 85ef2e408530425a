import { phrase } from '../../core/i18n';
import { IconMessageCircle } from '@tabler/icons-react';
import { pending, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** Consulting the assistant as a supervisor would be consulted. */
export const consultFeature: FeatureManifest = {
  name: 'consult',
  assistant: [
    {
      surface: 'consult',
      label: phrase('Consult'),
      paths: ['/consult'],
      starters: [
        {
          label: phrase('Think through a case'),
          prompt: 'Help me think through a case: ask me a few questions first, then offer hypotheses.',
        },
        { label: phrase('Supervision prep'), prompt: 'Help me prepare what to bring to supervision this week.' },
        { label: phrase('Risk consult'), prompt: 'Walk me through a risk consult for a client I am worried about.' },
      ],
    },
  ],
  // Its live voice control says it is not available yet.
  pages: { Supervisor: pending(() => import('./Consult')) },
  routes: [{ path: '/consult', phone: '/m/consult', page: 'Supervisor', guards: [mobileTo('/m/consult')] }],
  nav: [{ label: 'Consult', path: '/consult', icon: IconMessageCircle }],
  titles: { consult: phrase('Consult') },
};
