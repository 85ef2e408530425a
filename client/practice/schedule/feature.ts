import { phrase } from '../../core/i18n';
import { IconCalendar, IconCalendarTime } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, notForTrainees, redirect } from '../../core/routes/wraps';

/** The schedule and the waitlist. */
export const scheduleFeature: FeatureManifest = {
  name: 'schedule',
  assistant: [
    {
      surface: 'schedule',
      label: phrase('Schedule'),
      paths: ['/schedule', '/calendar'],
      starters: [
        { label: phrase('Prep my day'), prompt: "Prepare me for today's sessions: who I am seeing and what to keep in mind for each." },
        { label: phrase('Find open slots'), prompt: 'Find my open slots this week for new or rescheduled sessions.' },
        { label: phrase('Unscheduled clients'), prompt: 'Which active clients have no upcoming appointment?' },
      ],
    },
  ],
  pages: {
    Schedule: page(() => import('./Schedule')),
    MobileSchedule: page(() => import('./MobileSchedule')),
    ScheduleSettings: page(() => import('./ScheduleSettings')),
    Waitlist: page(() => import('./Waitlist')),
  },
  routes: [
    { path: '/schedule', page: 'Schedule', guards: [mobileTo('/m/schedule')] },
    { phone: '/m/schedule', page: 'MobileSchedule' },
    { path: '/schedule/settings', page: 'ScheduleSettings' },
    { path: '/calendar', element: redirect('/schedule') },
    { path: '/waitlist', page: 'Waitlist', guards: [notForTrainees] },
  ],
  nav: [
    { label: 'Schedule', path: '/schedule', icon: IconCalendar },
    { label: 'Calendar', icon: IconCalendar },
    { label: 'Waitlist', path: '/waitlist', icon: IconCalendarTime },
  ],
  slots: {
    'chart.waitlist': () => import('./WaitlistPanel'),
    'settings.schedule': () => import('./ScheduleSettingsCards'),
  },
  titles: { schedule: phrase('Schedule'), waitlist: phrase('Waitlist') },
};
