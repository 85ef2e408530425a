import { phrase } from '../../core/i18n';
import { IconBooks } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, traineeArea } from '../../core/routes/wraps';

/** The learning hub, modalities and the resource library. */
export const learningFeature: FeatureManifest = {
  name: 'learning',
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
