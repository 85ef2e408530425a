import { phrase } from '../../core/i18n';
import { IconClipboardList } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { associateArea, traineeArea } from '../../core/routes/wraps';

/** Hours toward licensure, and the log shared by link. */
export const hoursFeature: FeatureManifest = {
  name: 'hours',
  pages: {
    TraineeHours: page(() => import('./TraineeHours')),
    HoursSharePublic: page(() => import('./HoursSharePublic')),
  },
  routes: [
    { group: 'public', path: '/hours-share/:token', page: 'HoursSharePublic' },
    { path: '/t/hours', phone: '/m/hours', page: 'TraineeHours', guards: [traineeArea] },
    { path: '/a/hours', page: 'TraineeHours', guards: [associateArea] },
  ],
  nav: [{ label: 'Hours', icon: IconClipboardList }],
  titles: { hours: phrase('Hours') },
  // A trainee's or associate's signed note offers to log the session here.
  slots: { 'note.after-sign': () => import('./LogSessionToHours') },
};
