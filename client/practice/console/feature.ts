import { phrase } from '../../core/i18n';
import { IconBriefcase, IconChecklist, IconListCheck, IconReportAnalytics, IconUsersGroup } from '@tabler/icons-react';
import { page, unbuilt, type FeatureManifest, type RouteDef } from '../../core/features/manifest';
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
  assistant: [
    {
      surface: 'practice_admin_today',
      label: phrase('Practice — Today'),
      paths: ['/practice-admin', '/m/practice-admin'],
      starters: [
        {
          label: phrase('What needs me today?'),
          prompt: 'What needs my attention across the practice today? Start with anything blocking clinicians or clients.',
        },
        {
          label: phrase('Operations pulse'),
          prompt: 'Give me a quick operations pulse: intakes, co-signs, schedule gaps and billing items that need me.',
        },
      ],
    },
    {
      surface: 'practice_admin_comp',
      label: phrase('Practice — Compensation'),
      paths: ['/practice-admin/comp*', '/m/practice-admin/comp*'],
      starters: [
        { label: phrase('Comp this period'), prompt: 'Summarize clinician compensation for this pay period and flag anything unusual.' },
        {
          label: phrase('Payroll pulse'),
          prompt: 'Give me a payroll pulse: what is approved, what is pending, and what needs my sign-off.',
        },
      ],
    },
    {
      surface: 'practice_admin_intake',
      label: phrase('Practice — Intake'),
      paths: ['/practice-admin/intake*', '/m/practice-admin/intake*'],
      starters: [
        { label: phrase('What still needs assigning?'), prompt: 'Which intakes still need a clinician assigned, oldest first?' },
        { label: phrase('Open intakes'), prompt: 'List open intakes with where each one is stuck.' },
      ],
    },
    {
      surface: 'practice_admin_operations',
      label: phrase('Practice — Operations'),
      paths: ['/practice-admin/operations*', '/m/practice-admin/operations*'],
      starters: [
        { label: phrase('Co-sign queue'), prompt: 'How many session notes are waiting for supervisor co-signature?' },
        { label: phrase('Ops summary'), prompt: 'Summarize practice operations this week: notes, co-signs, no-shows and open tasks.' },
      ],
    },
    {
      surface: 'practice_admin_team',
      label: phrase('Practice — Team'),
      paths: ['/practice-admin/team*', '/m/practice-admin/team*'],
      starters: [
        { label: phrase('Team capacity'), prompt: "Show each clinician's caseload against their capacity and who can take new clients." },
        { label: phrase('Seat usage'), prompt: 'How many seats are in use, and who has not signed in recently?' },
      ],
    },
    {
      surface: 'practice_admin_billing',
      label: phrase('Practice — Billing'),
      paths: ['/practice-admin/billing*', '/m/practice-admin/billing*'],
      starters: [
        { label: phrase('Collections pulse'), prompt: 'Give me a collections pulse: billed, collected and outstanding this month.' },
        { label: phrase('Past-due scan'), prompt: 'Find past-due balances and claims that need follow-up, largest first.' },
      ],
    },
    {
      surface: 'practice_admin_finances',
      label: phrase('Practice — Finances'),
      paths: ['/practice-admin/finances*', '/m/practice-admin/finances*'],
      starters: [
        { label: phrase('Practice finances'), prompt: "Summarize the practice's income and expenses this month against last month." },
        { label: phrase('Net pulse'), prompt: "What is the practice's net this period, and what is driving it?" },
      ],
    },
    {
      surface: 'practice_admin_clients',
      label: phrase('Practice — Clients'),
      paths: ['/practice-admin/clients*', '/m/practice-admin/clients*'],
      starters: [
        { label: phrase('Caseload size'), prompt: 'How many active clients does the practice have, by clinician?' },
        { label: phrase('Capacity check'), prompt: 'Where do we have room for new clients, and where are caseloads too full?' },
      ],
    },
    {
      surface: 'practice_admin_schedule',
      label: phrase('Practice — Schedule'),
      paths: ['/practice-admin/schedule*', '/m/practice-admin/schedule*'],
      starters: [
        { label: phrase('Today across the practice'), prompt: "Show today's appointments across the practice and any conflicts." },
        { label: phrase('Coverage gaps'), prompt: 'Find coverage gaps in the practice schedule this week.' },
      ],
    },
    {
      surface: 'practice_admin_supervision',
      label: phrase('Practice — Supervision'),
      paths: ['/practice-admin/supervision*', '/m/practice-admin/supervision*'],
      starters: [
        { label: phrase('Co-sign backlog'), prompt: 'Which supervisors have notes waiting for co-signature, and how old are they?' },
        { label: phrase('Supervision load'), prompt: "Summarize each supervisor's load of supervisees and co-signs." },
      ],
    },
    {
      surface: 'practice_admin',
      label: phrase('Practice Admin'),
      paths: ['/practice-admin/*', '/m/practice-admin/*'],
      starters: [
        { label: phrase('Practice pulse'), prompt: 'Give me a short pulse of the practice: clients, schedule, notes and billing.' },
        {
          label: phrase('What needs me today?'),
          prompt: 'What needs my attention across the practice today? Start with anything blocking clinicians or clients.',
        },
      ],
    },
  ],
  pages: {
    PracticeAdminConsole: page(() => import('./PracticeAdminConsole')),
    PracticeJoin: page(() => import('./PracticeJoin')),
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
