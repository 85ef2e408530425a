import { phrase } from '../../core/i18n';
import { IconBriefcase, IconChecklist, IconListCheck, IconReportAnalytics, IconUsersGroup } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest, type RouteDef } from '../../core/features/manifest';
import { consoleOnly, licensedOnly, mConsoleOnly, mLicensedOnly, mobileTo, redirect } from '../../core/routes/wraps';

const CONSOLE_SECTIONS = ['schedule', 'operations', 'intake', 'supervision', 'billing', 'clients', 'comp', 'team', 'settings'];

/** A console path, the same on the desktop and (under "/m") on the phone. */
const consoleRoute = (path: string, page: string, licensed = false): RouteDef => ({
  path: `/practice-admin${path}`,
  phone: `/m/practice-admin${path}`,
  page,
  guards: licensed ? [consoleOnly, licensedOnly] : [consoleOnly],
  phoneGuards: licensed ? [mConsoleOnly, mLicensedOnly] : [mConsoleOnly],
});

/** The practice console: running a practice rather than seeing clients. */
export const consoleFeature: FeatureManifest = {
  name: 'console',
  pages: {
    PracticeAdminConsole: unbuilt('Practice Admin'),
    PracticeJoin: unbuilt('Join a practice'),
    PracticeReports: unbuilt('Reports'),
  },
  routes: [
    { group: 'public', path: ['/practice/join/:token', '/m/practice/join/:token'], page: 'PracticeJoin' },
    { path: ['/practice', '/practice/*'], element: redirect('/practice-admin') },
    { phone: ['/m/group-practice', '/m/group-practice/*'], element: redirect('/m/practice-admin') },
    {
      path: '/reports',
      phone: '/m/reports',
      page: 'PracticeReports',
      guards: [licensedOnly, mobileTo('/m/reports')],
      phoneGuards: [mLicensedOnly],
    },
    consoleRoute('', 'PracticeAdminConsole'),
    ...CONSOLE_SECTIONS.map((section) => consoleRoute(`/${section}`, 'PracticeAdminConsole')),
    consoleRoute('/front-desk', 'FrontDesk'),
    consoleRoute('/inbox', 'Inbox'),
    consoleRoute('/finances', 'Finances'),
    consoleRoute('/pdf-forms', 'PdfForms'),
    consoleRoute('/compliance', 'Compliance', true),
    consoleRoute('/claims', 'Claims', true),
  ],
  nav: [
    { label: 'Reports', path: '/reports', icon: IconReportAnalytics },
    { label: 'Intake', icon: IconListCheck },
    { label: 'Operations', icon: IconChecklist },
    { label: 'Comp', icon: IconBriefcase },
    { label: 'Team', icon: IconUsersGroup },
  ],
  titles: { 'practice-admin': phrase('Practice Admin'), reports: phrase('Reports') },
};
