import { phrase } from '../../core/i18n';
import { IconCalendar, IconCalendarTime } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, notForTrainees, redirect } from '../../core/routes/wraps';

/** The schedule and the waitlist. */
export const scheduleFeature: FeatureManifest = {
  name: 'schedule',
  pages: {
    Schedule: unbuilt('Schedule'),
    Waitlist: unbuilt('Waitlist'),
  },
  routes: [
    { path: '/schedule', phone: '/m/schedule', page: 'Schedule', guards: [mobileTo('/m/schedule')] },
    { path: '/calendar', element: redirect('/schedule') },
    { path: '/waitlist', page: 'Waitlist', guards: [notForTrainees] },
  ],
  nav: [
    { label: 'Schedule', path: '/schedule', icon: IconCalendar },
    { label: 'Calendar', icon: IconCalendar },
    { label: 'Waitlist', path: '/waitlist', icon: IconCalendarTime },
  ],
  titles: { schedule: phrase('Schedule'), waitlist: phrase('Waitlist') },
};
