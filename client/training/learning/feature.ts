import { phrase } from '../../core/i18n';
import { IconBooks } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, traineeArea } from '../../core/routes/wraps';

/** The learning hub, modalities and the resource library. */
export const learningFeature: FeatureManifest = {
  name: 'learning',
  assistant: [
    {
      surface: 'trainee_learning',
      label: phrase('Learning'),
      paths: ['/t/learning*'],
      starters: [
        { label: phrase('Teach why'), prompt: 'Teach me the why behind an intervention I used this week.' },
        { label: phrase('Compare modalities'), prompt: 'Compare two therapy modalities for a presenting problem I choose.' },
        { label: phrase('Risk documentation'), prompt: 'Show me how to document a risk assessment clearly and defensibly.' },
      ],
    },
    {
      surface: 'trainee_resources',
      label: phrase('Resources'),
      paths: ['/t/resources*'],
    },
  ],
  pages: {
    LearningHub: unbuilt('Learning hub'),
    TraineeModalities: unbuilt('Modalities'),
    DashboardResources: unbuilt('Resources'),
  },
  routes: [
    { path: '/t/learning', phone: '/m/learn', page: 'LearningHub', guards: [traineeArea] },
    { path: '/t/modalities', phone: '/m/modalities', page: 'TraineeModalities', guards: [traineeArea] },
    { path: '/t/resources', page: 'DashboardResources', guards: [traineeArea] },
    { path: '/library', phone: '/m/library', page: 'DashboardResources', guards: [mobileTo('/m/library')] },
  ],
  nav: [{ label: 'Resources', path: '/library', icon: IconBooks }],
  titles: {
    learning: phrase('Learning hub'),
    learn: phrase('Learning hub'),
    modalities: phrase('Modalities'),
    resources: phrase('Resources'),
    library: phrase('Resources'),
  },
};
