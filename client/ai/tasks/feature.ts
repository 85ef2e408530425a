import { phrase } from '../../core/i18n';
import { IconSparkles } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mNotForTrainees, mobileTo, notForTrainees } from '../../core/routes/wraps';

/** Background tasks: proposals, what needs the clinician, workflows, standing orders and the tasks inbox. */
export const tasksFeature: FeatureManifest = {
  name: 'tasks',
  pages: {
    Proposals: page(() => import('./Proposals')),
    NeedsYou: page(() => import('./NeedsYou')),
    TaskDetail: page(() => import('./TaskDetail')),
    Workflows: page(() => import('./Workflows')),
  },
  routes: [
    { path: '/proposals', phone: '/m/proposals', page: 'Proposals', guards: [mobileTo('/m/proposals')] },
    {
      path: '/needs-you',
      phone: '/m/needs-you',
      page: 'NeedsYou',
      guards: [notForTrainees, mobileTo('/m/needs-you')],
      phoneGuards: [mNotForTrainees],
    },
    { path: '/tasks/:id', phone: '/m/tasks/:id', page: 'TaskDetail' },
    { path: '/workflows', phone: '/m/workflows', page: 'Workflows', guards: [mobileTo('/m/workflows')] },
  ],
  nav: [{ label: 'Needs you', path: '/needs-you', icon: IconSparkles }],
  slots: {
    'note.closeout': () => import('./SessionCloseout'),
    'frame.tasks-inbox': () => import('./TasksInbox'),
    'settings.autonomy': () => import('./AutonomySettings'),
    'home.activity': () => import('./ActivityFeed'),
  },
  titles: { proposals: phrase('Proposals'), 'needs-you': phrase('Needs you'), tasks: phrase('Task'), workflows: phrase('Workflows') },
};
