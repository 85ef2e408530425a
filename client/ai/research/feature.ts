import { phrase } from '../../core/i18n';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** Research briefs. */
export const researchFeature: FeatureManifest = {
  name: 'research',
  assistant: [
    {
      surface: 'briefs',
      label: phrase('Research Synthesis'),
      paths: ['/briefs', '/m/briefs'],
      starters: [
        { label: phrase('Summarize latest'), prompt: 'Summarize the latest research briefs in a few plain sentences.' },
        { label: phrase('Find evidence'), prompt: 'Find evidence for an intervention I am considering for a client.' },
        { label: phrase('Apply to caseload'), prompt: 'Which of my clients could benefit from the latest research, and how?' },
      ],
    },
  ],
  pages: { Briefs: page(() => import('./Briefs')) },
  routes: [{ path: '/briefs', phone: '/m/briefs', page: 'Briefs', guards: [mobileTo('/m/briefs')] }],
  titles: { briefs: phrase('Briefs') },
};
