import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import {
  AssociateArea,
  BriefRedirect,
  ChartMobileRedirect,
  HomeRedirect,
  LicensedOnly,
  MobileRedirect,
  NotForTrainees,
  PracticeConsoleOnly,
  PublicOnly,
  RequireClient,
  RequireClinician,
  SessionMobileRedirect,
  ToolMobileRedirect,
  TraineeArea,
} from './guards';
import { AssociateWelcomeGate, DashboardChooser, MobileTodayGate, RootEntry, TraineeWelcomeGate } from './entries';
import type { PageName } from './pages';

/** A guard as the table writes it: wraps whatever the route shows. */
export type Wrap = (children: ReactNode) => ReactNode;

export interface RouteSpec {
  path: string;
  /** The page module shown, loaded on demand. */
  page?: PageName;
  /** Anything else: a redirect or a chooser. */
  element?: ReactNode;
  /** Outermost first. */
  guards?: Wrap[];
  /** Pages a chooser may show, so the unbuilt list sees them too. */
  shows?: PageName[];
}

const redirect = (to: string): ReactNode => <Navigate to={to} replace />;

const publicOnly: Wrap = (c) => <PublicOnly>{c}</PublicOnly>;
const requireClinician: Wrap = (c) => <RequireClinician>{c}</RequireClinician>;
const requireClient: Wrap = (c) => <RequireClient>{c}</RequireClient>;
const notForTrainees: Wrap = (c) => <NotForTrainees>{c}</NotForTrainees>;
const licensedOnly: Wrap = (c) => <LicensedOnly>{c}</LicensedOnly>;
const consoleOnly: Wrap = (c) => <PracticeConsoleOnly>{c}</PracticeConsoleOnly>;
const traineeArea: Wrap = (c) => <TraineeArea>{c}</TraineeArea>;
const associateArea: Wrap = (c) => <AssociateArea>{c}</AssociateArea>;
const chartMobile: Wrap = (c) => <ChartMobileRedirect>{c}</ChartMobileRedirect>;
const sessionMobile: Wrap = (c) => <SessionMobileRedirect>{c}</SessionMobileRedirect>;
const mobileTo =
  (to: string): Wrap =>
  (c) => <MobileRedirect to={to}>{c}</MobileRedirect>;
const toolMobile =
  (tool: string): Wrap =>
  (c) => <ToolMobileRedirect tool={tool}>{c}</ToolMobileRedirect>;
// The "/m" pages send people to the phone home.
const mNotForTrainees: Wrap = (c) => <NotForTrainees mobile>{c}</NotForTrainees>;
const mLicensedOnly: Wrap = (c) => <LicensedOnly mobile>{c}</LicensedOnly>;
const mConsoleOnly: Wrap = (c) => <PracticeConsoleOnly mobile>{c}</PracticeConsoleOnly>;

const each = (paths: string[], spec: Omit<RouteSpec, 'path'>): RouteSpec[] => paths.map((path) => ({ path, ...spec }));
const withMobile = (path: string) => [path, `/m${path}`];

const PUBLIC_SITE: [string, PageName][] = [
  ['/pricing', 'Pricing'],
  ['/about', 'About'],
  ['/features', 'FeaturesPage'],
  ['/for-trainees', 'ForTrainees'],
  ['/for-licensed-clinicians', 'ForLicensedClinicians'],
  ['/for-practices', 'ForPractices'],
  ['/templates', 'Templates'],
  ['/docs', 'Docs'],
  ['/privacy', 'Privacy'],
  ['/privacy-and-compliance', 'PrivacyCompliance'],
  ['/how-nuvo-uses-ai', 'AiGovernance'],
  ['/sms-policy', 'SmsPolicy'],
  ['/delete-account', 'DeleteAccount'],
  ['/resources', 'Resources'],
  ['/network', 'PublicNetwork'],
];

/** Reached without a session: the public site, sign-in, and the links people are sent. */
export const PUBLIC_ROUTES: RouteSpec[] = [
  { path: '/', element: <RootEntry />, shows: ['Landing'] },
  ...each(['/login', '/staff/login', '/m/login', '/m/staff/login'], { page: 'LoginPage', guards: [publicOnly] }),
  ...each(withMobile('/register'), { page: 'RegisterPage', guards: [publicOnly] }),
  ...each(withMobile('/forgot-password'), { page: 'ForgotPasswordPage', guards: [publicOnly] }),
  ...each(withMobile('/reset-password'), { page: 'ResetPasswordPage' }),
  ...each(withMobile('/verify-email'), { page: 'VerifyEmailPage' }),
  { path: '/desktop-login', page: 'DesktopBrowserLogin' },
  ...each(['/practice/join/:token', '/m/practice/join/:token'], { page: 'PracticeJoin' }),
  { path: '/bootstrap', page: 'Bootstrap' },
  ...PUBLIC_SITE.map(([path, page]) => ({ path, page })),
  { path: '/security', element: redirect('/privacy-and-compliance') },
  { path: '/assess/:token', page: 'PublicAssessment' },
  { path: '/hours-share/:token', page: 'HoursSharePublic' },
  { path: '/supervision-share/:token', page: 'SupervisionSharePublic' },
  { path: '/lethality-screen', page: 'PublicLethalityScreen' },
  { path: '/book/:slug', page: 'PublicBooking' },
  { path: '/find-therapist', page: 'TherapistDirectory' },
  { path: '/p/:slug', page: 'PracticePage' },
  { path: '/telehealth/group', page: 'GroupVideoJoin' },
  { path: '/checkin/:token', page: 'CheckinForm' },
  { path: '/admin/login', page: 'AdminLogin' },
];

const PORTAL_PAGES: [string, PageName][] = [
  ['home', 'ClientHome'],
  ['messages', 'ClientMessages'],
  ['assessments', 'ClientAssessments'],
  ['homework', 'ClientHomework'],
  ['documents', 'ClientDocuments'],
  ['appointments', 'ClientAppointments'],
  ['billing', 'ClientBilling'],
  ['receipts', 'ClientReceipts'],
  ['resources', 'ClientResources'],
  ['settings', 'ClientSettings'],
  ['security', 'ClientSecurity'],
  ['activity', 'ClientActivity'],
];

export const PORTAL_ROUTES: RouteSpec[] = [
  { path: '/portal/:token', page: 'PortalTokenEntry' },
  { path: '/client/magic', page: 'ClientMagicLink' },
  { path: '/client/login', page: 'ClientLogin' },
  ...each(['/client/accept-invite', '/client/join'], { page: 'ClientAcceptInvite' }),
  ...each(['/portal/redeem', '/client/redeem'], { page: 'ClientRedeem' }),
  { path: '/client/reset-password', page: 'ClientResetPassword' },
  ...PORTAL_PAGES.map(([name, page]) => ({ path: `/client/${name}`, page, guards: [requireClient] })),
  { path: '/client/intake', element: redirect('/client/documents?paper=intake'), guards: [requireClient] },
  ...each(['/client/forms', '/client/pdf-forms', '/client/sign'], { element: redirect('/client/documents'), guards: [requireClient] }),
  { path: '/client/preview/:patientId', page: 'ClientPreview', guards: [requireClinician] },
];

/** Signed-in pages outside the app frame. */
export const ENTRY_ROUTES: RouteSpec[] = [
  { path: '/t/welcome', element: <TraineeWelcomeGate />, guards: [requireClinician], shows: ['TraineeWelcome'] },
  { path: '/a/welcome', element: <AssociateWelcomeGate />, guards: [requireClinician], shows: ['AssociateWelcome'] },
  { path: '/telehealth/group/start', page: 'GroupVideoStart', guards: [requireClinician] },
];

const CHART_TOOLS: [string, PageName][] = [
  ['genogram', 'Genogram'],
  ['ecomap', 'Ecomap'],
  ['canvas', 'ClinicalCanvas'],
  ['safety-plan', 'SafetyPlanApp'],
];

const TRAINEE_PAGES: [string, PageName][] = [
  ['dashboard', 'TraineeDashboard'],
  ['workspace', 'Workspace'],
  ['supervision', 'TraineeSupervision'],
  ['learning', 'LearningHub'],
  ['exam-prep', 'ExamPrep'],
  ['notebook', 'TraineeNotebook'],
  ['hours', 'TraineeHours'],
  ['practice', 'PracticeClient'],
  ['reference', 'ClinicalReference'],
  ['modalities', 'TraineeModalities'],
  ['resources', 'DashboardResources'],
];

const CONSOLE_SECTIONS = ['schedule', 'operations', 'intake', 'supervision', 'billing', 'clients', 'comp', 'team', 'settings'];

/** The console's own paths, the same on the desktop and (under "/m") on the phone. */
function consoleRoutes(prefix: string, only: Wrap, licensed: Wrap): RouteSpec[] {
  return [
    ...each([`${prefix}/practice-admin`, ...CONSOLE_SECTIONS.map((s) => `${prefix}/practice-admin/${s}`)], {
      page: 'PracticeAdminConsole',
      guards: [only],
    }),
    { path: `${prefix}/practice-admin/front-desk`, page: 'FrontDesk', guards: [only] },
    { path: `${prefix}/practice-admin/inbox`, page: 'Inbox', guards: [only] },
    { path: `${prefix}/practice-admin/finances`, page: 'Finances', guards: [only] },
    { path: `${prefix}/practice-admin/pdf-forms`, page: 'PdfForms', guards: [only] },
    { path: `${prefix}/practice-admin/compliance`, page: 'Compliance', guards: [only, licensed] },
    { path: `${prefix}/practice-admin/claims`, page: 'Claims', guards: [only, licensed] },
  ];
}

/** Inside the clinician app frame, behind the session and the console lock. */
export const CLINICIAN_ROUTES: RouteSpec[] = [
  { path: '/dashboard', element: <DashboardChooser />, shows: ['LicensedDashboard', 'Dashboard'] },
  { path: '/workspace', page: 'Workspace', guards: [mobileTo('/m/workspace')] },
  { path: '/scribe', page: 'Scribe' },
  { path: '/apps', page: 'Apps', guards: [mobileTo('/m/apps')] },
  ...CHART_TOOLS.map(([tool, page]) => ({ path: `/apps/${tool}`, page, guards: [mobileTo(`/m/apps/${tool}`)] })),
  { path: '/portal', page: 'Portal', guards: [notForTrainees] },
  { path: '/patients', page: 'Patients', guards: [mobileTo('/m/clients')] },
  { path: '/patients/:id', page: 'PatientDetail', guards: [chartMobile] },
  ...CHART_TOOLS.map(([tool, page]) => ({ path: `/patients/:id/${tool}`, page, guards: [toolMobile(tool)] })),
  ...each(['/patients/:id/sessions/new', '/patients/:id/sessions/:sessionId'], { page: 'SessionNote', guards: [sessionMobile] }),
  ...each(['/practice', '/practice/*'], { element: redirect('/practice-admin') }),
  { path: '/consult', page: 'Supervisor', guards: [mobileTo('/m/consult')] },
  ...each(['/brief', '/nuvo-brief'], { element: <BriefRedirect /> }),
  { path: '/briefs', page: 'Briefs', guards: [mobileTo('/m/briefs')] },
  { path: '/inbox', page: 'Inbox' },
  { path: '/front-desk', page: 'FrontDesk', guards: [notForTrainees, mobileTo('/m/front-desk')] },
  { path: '/proposals', page: 'Proposals', guards: [mobileTo('/m/proposals')] },
  { path: '/library', page: 'DashboardResources', guards: [mobileTo('/m/library')] },
  { path: '/contacts', page: 'Contacts', guards: [mobileTo('/m/contacts')] },
  { path: '/waitlist', page: 'Waitlist', guards: [notForTrainees] },
  { path: '/billing', page: 'Billing', guards: [mobileTo('/m/billing')] },
  { path: '/finances', page: 'Finances', guards: [mobileTo('/m/finances')] },
  { path: '/needs-you', page: 'NeedsYou', guards: [notForTrainees, mobileTo('/m/needs-you')] },
  { path: '/compliance', page: 'Compliance', guards: [licensedOnly, mobileTo('/m/compliance')] },
  { path: '/credentialing', page: 'Credentialing', guards: [licensedOnly, mobileTo('/m/credentialing')] },
  { path: '/claims', page: 'Claims', guards: [licensedOnly, mobileTo('/m/claims')] },
  { path: '/acuity', page: 'HighAcuityBoard', guards: [notForTrainees, mobileTo('/m/acuity')] },
  { path: '/pdf-forms', page: 'PdfForms' },
  { path: '/reports', page: 'PracticeReports', guards: [licensedOnly, mobileTo('/m/reports')] },
  { path: '/settings', page: 'Settings', guards: [mobileTo('/m/settings')] },
  { path: '/outcomes', page: 'Outcomes', guards: [mobileTo('/m/outcomes')] },
  { path: '/treatment-plan-templates', page: 'TreatmentPlanTemplatesLibrary' },
  { path: '/treatment-plan-templates/shared/:token', page: 'TreatmentPlanTemplateShared' },
  { path: '/calendar', element: redirect('/schedule') },
  { path: '/schedule', page: 'Schedule', guards: [mobileTo('/m/schedule')] },
  { path: '/unsigned', page: 'UnsignedSessions', guards: [mobileTo('/m/unsigned')] },
  { path: '/tasks/:id', page: 'TaskDetail' },
  { path: '/workflows', page: 'Workflows', guards: [mobileTo('/m/workflows')] },
  { path: '/goals', element: <HomeRedirect /> },
  { path: '/a', element: redirect('/a/dashboard') },
  { path: '/a/dashboard', page: 'AssociateDashboard', guards: [associateArea] },
  { path: '/a/hours', page: 'TraineeHours', guards: [associateArea] },
  { path: '/a/exam-prep', page: 'ExamPrep', guards: [associateArea] },
  ...each(['/t', '/t/today'], { element: redirect('/t/dashboard') }),
  { path: '/t/cases', element: redirect('/patients') },
  ...TRAINEE_PAGES.map(([name, page]) => ({ path: `/t/${name}`, page, guards: [traineeArea] })),
  ...consoleRoutes('', consoleOnly, licensedOnly),
];

/** Inside the phone frame; each page is the phone layout of its desktop namesake. */
export const MOBILE_ROUTES: RouteSpec[] = [
  { path: '/m', element: redirect('/m/workspace') },
  { path: '/m/today', element: <MobileTodayGate />, shows: ['MobileToday'] },
  { path: '/m/record', page: 'QuickRecord' },
  { path: '/m/clients', page: 'Patients' },
  { path: '/m/nuvo', page: 'MobileAssistant' },
  { path: '/m/more', page: 'MobileMore' },
  { path: '/m/apps', page: 'Apps' },
  ...CHART_TOOLS.map(([tool, page]) => ({ path: `/m/apps/${tool}`, page })),
  { path: '/m/clients/:id', page: 'PatientDetail' },
  ...CHART_TOOLS.map(([tool, page]) => ({ path: `/m/clients/:id/${tool}`, page })),
  ...each(['/m/clients/:id/session/new', '/m/clients/:id/session/:sessionId'], { page: 'SessionNote' }),
  { path: '/m/settings', page: 'Settings' },
  { path: '/m/schedule', page: 'Schedule' },
  { path: '/m/consult', page: 'Supervisor' },
  { path: '/m/outcomes', page: 'Outcomes' },
  { path: '/m/billing', page: 'Billing' },
  { path: '/m/finances', page: 'Finances' },
  { path: '/m/needs-you', page: 'NeedsYou', guards: [mNotForTrainees] },
  { path: '/m/front-desk', page: 'FrontDesk', guards: [mNotForTrainees] },
  { path: '/m/reports', page: 'PracticeReports', guards: [mLicensedOnly] },
  { path: '/m/compliance', page: 'Compliance', guards: [mLicensedOnly] },
  { path: '/m/credentialing', page: 'Credentialing', guards: [mLicensedOnly] },
  { path: '/m/proposals', page: 'Proposals' },
  { path: '/m/claims', page: 'Claims' },
  { path: '/m/acuity', page: 'HighAcuityBoard', guards: [mNotForTrainees] },
  { path: '/m/inbox', page: 'Inbox' },
  { path: '/m/unsigned', page: 'UnsignedSessions' },
  { path: '/m/day-wrap', page: 'DayWrap' },
  { path: '/m/paste', page: 'ChartImport' },
  { path: '/m/debrief', page: 'Debrief' },
  { path: '/m/library', page: 'DashboardResources' },
  { path: '/m/contacts', page: 'Contacts' },
  ...each(['/m/brief', '/m/nuvo-brief'], { element: <BriefRedirect mobile /> }),
  { path: '/m/briefs', page: 'Briefs' },
  { path: '/m/workspace', page: 'Workspace' },
  { path: '/m/tasks/:id', page: 'TaskDetail' },
  { path: '/m/workflows', page: 'Workflows' },
  { path: '/m/goals', element: <HomeRedirect mobile /> },
  ...consoleRoutes('/m', mConsoleOnly, mLicensedOnly),
  ...each(['/m/group-practice', '/m/group-practice/*'], { element: redirect('/m/practice-admin') }),
  { path: '/m/learn', page: 'LearningHub' },
  { path: '/m/notebook', page: 'TraineeNotebook' },
  { path: '/m/hours', page: 'TraineeHours' },
  { path: '/m/practice', page: 'PracticeClient' },
  { path: '/m/exam-prep', page: 'ExamPrep' },
  { path: '/m/reference', page: 'ClinicalReference' },
  { path: '/m/modalities', page: 'TraineeModalities' },
  { path: '/m/supervision', page: 'TraineeSupervision' },
];

const ADMIN_PAGES: [string, PageName][] = [
  ['accounts', 'AdminAccounts'],
  ['usage', 'AdminUsage'],
  ['growth', 'AdminGrowth'],
  ['support', 'AdminSupport'],
  ['credentials', 'AdminCredentials'],
  ['security', 'AdminSecurity'],
  ['billing', 'AdminBilling'],
  ['audit', 'AdminAudit'],
  ['announcements', 'AdminAnnouncements'],
];

/** Inside the administrator layout, behind the administrator session. */
export const ADMIN_ROUTES: RouteSpec[] = [
  { path: '/admin', page: 'AdminOverview' },
  ...ADMIN_PAGES.map(([name, page]) => ({ path: `/admin/${name}`, page })),
];

export const ALL_ROUTE_GROUPS = {
  public: PUBLIC_ROUTES,
  portal: PORTAL_ROUTES,
  entry: ENTRY_ROUTES,
  clinician: CLINICIAN_ROUTES,
  mobile: MOBILE_ROUTES,
  admin: ADMIN_ROUTES,
} as const;
