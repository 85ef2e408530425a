import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { callAsPage, DEMO_PASSWORD, newVerifiedClinician } from './support';

/*
 * Hostile content: charts, letters and settings hold the classic payloads, and every built page is
 * visited with them in place. A page fails the walk on a dialog, a page error, an element or
 * global the payload made, a console error naming the payload, a live `javascript:` link, a
 * template evaluated, or a whole page that scrolls sideways because of a long word.
 */

/** Set by any payload that runs. */
const MARK = '__nuvoHostileRan';
const RUN = `window.${MARK}=1`;
const LONG_WORD = 'W'.repeat(10_000);

const PAYLOADS = {
  script: `<script data-hostile>${RUN}</script>`,
  image: `<img src=x data-hostile onerror="${RUN}">`,
  svg: `"><svg data-hostile onload="${RUN}"></svg>`,
  frame: `'><iframe data-hostile src="javascript:parent.${MARK}=1"></iframe>`,
  link: `javascript:${RUN}`,
  // Evaluated, these would read "49hostile".
  mustache: '{{7*7}}hostile',
  dollar: '${7*7}hostile',
  bidi: 'Ann\u202Egnp.exe\u202C',
  long: LONG_WORD,
};
const ALL = Object.values(PAYLOADS).join(' ');
/** For fields the service keeps shorter than the long word. */
const SHORT = Object.values(PAYLOADS)
  .filter((payload) => payload !== LONG_WORD)
  .join(' ');
/** Text no page may show: a template that was evaluated. */
const EVALUATED = '49hostile';

const AGE = 40;

/**
 * Every built page, one line each: the manifest page names it shows, a path ("{chart}" is the
 * hostile chart's id), and who is signed in. A page joins the walk with one line here; the first
 * test below fails while a page that is built in a feature manifest has no line.
 */
const WALK: Stop[] = [
  { pages: ['LoginPage'], path: `/login?reason=${q(PAYLOADS.script)}&desktop_login_code=${q(PAYLOADS.link)}`, as: 'nobody' },
  { pages: ['LoginPage'], path: '/staff/login', as: 'nobody' },
  { pages: ['LoginPage'], path: '/m/login', as: 'nobody' },
  { pages: ['RegisterPage'], path: `/register?email=${q(PAYLOADS.image)}`, as: 'nobody' },
  { pages: ['ForgotPasswordPage'], path: '/forgot-password', as: 'nobody' },
  { pages: ['ResetPasswordPage'], path: `/reset-password?token=${q(PAYLOADS.svg)}`, as: 'nobody' },
  { pages: ['VerifyEmailPage'], path: `/verify-email?token=${q(PAYLOADS.frame)}`, as: 'nobody' },
  { pages: ['DesktopBrowserLogin'], path: `/desktop-login?code=${q(PAYLOADS.link)}`, as: 'nobody' },
  { pages: ['ClientLogin'], path: '/client/login', as: 'nobody' },
  { pages: ['ClientSettings'], path: '/client/settings', as: 'client' },
  { pages: ['Patients', 'ClinicianFrame'], path: '/patients', as: 'clinician' },
  { pages: ['Patients', 'MobileFrame'], path: '/m/clients', as: 'clinician' },
  { pages: ['PatientDetail'], path: '/patients/{chart}', as: 'clinician' },
  { pages: ['PatientDetail'], path: '/patients/{chart}?tab=sessions', as: 'clinician', then: openNote },
  { pages: ['PatientDetail'], path: '/patients/{chart}?tab=letters', as: 'clinician', then: writeLetter },
  { pages: ['PatientDetail'], path: '/m/clients/{chart}', as: 'clinician' },
  { pages: ['PatientDetail'], path: '/patients/{chart}', as: 'clinician', then: textVideoLink },
  { pages: ['PatientDetail'], path: '/patients/{chart}?tab=documents', as: 'clinician', then: editProfile },
  { pages: ['PatientDetail'], path: '/patients/{chart}?tab=plan', as: 'clinician', then: writePlan },
  { pages: ['PatientDetail'], path: '/patients/{chart}?tab=tasks', as: 'clinician', then: addTask },
  { pages: ['PatientDetail'], path: '/patients/{chart}', as: 'clinician', then: openTimeline },
  { pages: ['TreatmentPlanTemplatesLibrary'], path: '/treatment-plan-templates', as: 'clinician', then: buildTemplate },
  { pages: ['TreatmentPlanTemplateShared'], path: `/treatment-plan-templates/shared/${q(PAYLOADS.script)}`, as: 'clinician' },
  { pages: ['Patients'], path: '/patients', as: 'clinician', then: importRows },
  { pages: ['Settings'], path: '/settings', as: 'clinician' },
  { pages: ['MobileMore'], path: '/m/more', as: 'clinician' },
  { pages: ['Landing'], path: '/', as: 'nobody' },
  { pages: ['AdminLogin'], path: `/admin/login?reason=${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['HoursSharePublic'], path: `/hours-share/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['SupervisionSharePublic'], path: `/supervision-share/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['ClientHome'], path: '/client/home', as: 'client' },
  { pages: ['ClientAssessments'], path: '/client/assessments', as: 'client' },
  { pages: ['Schedule'], path: '/schedule', as: 'clinician' },
  { pages: ['MobileSchedule'], path: '/m/schedule', as: 'clinician' },
  { pages: ['ScheduleSettings'], path: '/schedule/settings', as: 'clinician' },
  { pages: ['Waitlist'], path: '/waitlist', as: 'clinician' },
  { pages: ['Billing'], path: '/billing?client={chart}', as: 'clinician' },
  { pages: ['MobileBilling'], path: '/m/billing', as: 'clinician' },
  { pages: ['Claims'], path: '/claims', as: 'clinician' },
  { pages: ['MobileClaims'], path: '/m/claims', as: 'clinician' },
  { pages: ['Finances'], path: '/finances', as: 'clinician' },
  { pages: ['MobileFinances'], path: '/m/finances', as: 'clinician' },
  { pages: ['SessionNote'], path: '/patients/{chart}/sessions/new', as: 'clinician' },
  { pages: ['UnsignedSessions'], path: '/unsigned', as: 'clinician' },
  { pages: ['Workspace'], path: '/workspace', as: 'clinician' },
  { pages: ['Scribe'], path: '/scribe', as: 'clinician' },
  { pages: ['QuickRecord'], path: '/m/record', as: 'clinician' },
  { pages: ['Debrief'], path: '/m/debrief', as: 'clinician' },
  { pages: ['HighAcuityBoard'], path: '/acuity', as: 'clinician' },
  { pages: ['PublicLethalityScreen'], path: '/lethality-screen', as: 'nobody' },
  { pages: ['SafetyPlanApp'], path: '/patients/{chart}/safety-plan', as: 'clinician' },
  { pages: ['Apps'], path: '/apps', as: 'clinician' },
  { pages: ['Genogram'], path: '/patients/{chart}/genogram', as: 'clinician' },
  { pages: ['Ecomap'], path: '/patients/{chart}/ecomap', as: 'clinician' },
  { pages: ['ClinicalCanvas'], path: '/patients/{chart}/canvas', as: 'clinician' },
  { pages: ['Outcomes'], path: '/outcomes?tab=client&patient={chart}', as: 'clinician' },
  { pages: ['PhoneCaseload'], path: '/m/outcomes', as: 'clinician' },
  { pages: ['Proposals'], path: '/proposals', as: 'clinician' },
  { pages: ['Proposals'], path: '/m/proposals', as: 'clinician' },
  { pages: ['NeedsYou'], path: '/needs-you', as: 'clinician' },
  { pages: ['NeedsYou'], path: '/m/needs-you', as: 'clinician' },
  { pages: ['Workflows'], path: '/workflows?tab=activity', as: 'clinician' },
  { pages: ['Workflows'], path: '/m/workflows?tab=standing-orders', as: 'clinician' },
  { pages: ['TaskDetail'], path: '/tasks/999999999', as: 'clinician' },
  { pages: ['Supervisor'], path: '/consult?patientId={chart}', as: 'clinician' },
  { pages: ['Briefs'], path: '/briefs', as: 'clinician' },
  { pages: ['PublicAssessment'], path: `/assess/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['CheckinForm'], path: `/checkin/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['ChartImport'], path: '/m/paste', as: 'clinician', then: reviewImport },
  { pages: ['TraineeHours'], path: '/t/hours', as: 'trainee' },
  { pages: ['TraineeHours', 'MobileFrame'], path: '/m/hours', as: 'trainee' },
  { pages: ['TraineeSupervision'], path: '/t/supervision', as: 'trainee' },
  { pages: ['AdminOverview', 'AdminLayout'], path: '/admin', as: 'admin' },
  { pages: ['MobileAssistant'], path: '/m/nuvo', as: 'clinician', then: askAssistant },
  { pages: ['LicensedDashboard'], path: '/dashboard', as: 'clinician' },
  { pages: ['MobileToday'], path: '/m/today', as: 'clinician' },
  { pages: ['DayWrap'], path: '/m/day-wrap', as: 'clinician' },
  { pages: ['TraineeDashboard'], path: '/t/dashboard', as: 'trainee' },
  { pages: ['AssociateDashboard'], path: '/a/dashboard', as: 'associate' },
  { pages: ['TraineeWelcome'], path: '/t/welcome', as: 'newTrainee' },
  { pages: ['AssociateWelcome'], path: '/a/welcome', as: 'newAssociate' },
  { pages: ['PracticeAdminConsole'], path: '/practice-admin', as: 'owner' },
  { pages: ['PracticeAdminConsole'], path: '/m/practice-admin', as: 'owner' },
  // The owner's seat, named with payloads, and the co-sign queue: group sections of the same page.
  { pages: ['PracticeAdminConsole'], path: '/practice-admin/team', as: 'owner' },
  { pages: ['PracticeAdminConsole'], path: '/practice-admin/supervision', as: 'owner' },
  { pages: ['PracticeAdminConsole'], path: '/practice-admin/intake', as: 'owner' },
  { pages: ['FrontDesk'], path: '/practice-admin/front-desk', as: 'owner' },
  { pages: ['Inbox'], path: '/practice-admin/inbox', as: 'owner' },
  { pages: ['Compliance'], path: '/practice-admin/compliance', as: 'owner' },
  { pages: ['PracticeJoin'], path: `/practice/join/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['ClientAcceptInvite'], path: `/client/accept-invite?token=${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['ClientRedeem'], path: `/portal/redeem?code=${q(PAYLOADS.image)}`, as: 'nobody' },
  { pages: ['ClientMagicLink'], path: `/client/magic?token=${q(PAYLOADS.svg)}`, as: 'nobody' },
  { pages: ['ClientResetPassword'], path: `/client/reset-password?token=${q(PAYLOADS.frame)}`, as: 'nobody' },
  { pages: ['PortalTokenEntry'], path: `/portal/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['TherapistDirectory'], path: '/find-therapist', as: 'nobody' },
  { pages: ['PublicBooking'], path: '/book/lena-ortiz', as: 'nobody' },
  { pages: ['PublicBooking'], path: `/book/${q(PAYLOADS.script)}`, as: 'nobody' },
  { pages: ['PracticePage'], path: `/p/${q(PAYLOADS.image)}`, as: 'nobody' },
  { pages: ['ClientMessages'], path: '/client/messages', as: 'client', then: sendPortalMessage },
  { pages: ['ClientHomework'], path: '/client/homework', as: 'client' },
  { pages: ['ClientDocuments'], path: '/client/documents', as: 'client' },
  { pages: ['ClientAppointments'], path: '/client/appointments', as: 'client' },
  { pages: ['ClientBilling'], path: '/client/billing?paid=1', as: 'client' },
  { pages: ['ClientReceipts'], path: '/client/receipts', as: 'client' },
  { pages: ['ClientResources'], path: '/client/resources', as: 'client' },
  { pages: ['ClientSecurity'], path: '/client/security', as: 'client' },
  { pages: ['ClientActivity'], path: '/client/activity', as: 'client' },
  { pages: ['Portal'], path: '/portal', as: 'clinician' },
  { pages: ['PdfForms'], path: '/pdf-forms', as: 'clinician' },
  { pages: ['ClientPreview'], path: '/client/preview/{chart}', as: 'clinician' },
];

/** Built pages the walk cannot reach yet, with the reason; keep this short. */
const NOT_WALKED: Record<string, string> = {
  Dashboard: 'the home of accounts without a credential; the service registers only trainees, associates and licensed clinicians',
};

type Who = 'nobody' | 'clinician' | 'client' | 'trainee' | 'associate' | 'newTrainee' | 'newAssociate' | 'owner' | 'admin';
/** Clinician accounts the walk registered, by who signs in with them. */
type Accounts = Record<'clinician' | 'trainee' | 'associate' | 'newTrainee' | 'newAssociate' | 'owner', string>;
interface Stop {
  pages: string[];
  path: string;
  as: Who;
  /** What to do on the page once it has settled, before it is checked again. */
  then?: (page: Page) => Promise<void>;
}

/** A browser names its page's origin on every write; the service refuses cookie writes without one. */
const headers = { origin: `http://127.0.0.1:${process.env.NUVO_E2E_PORT}` };

function q(text: string): string {
  return encodeURIComponent(text);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const clientDir = path.resolve(here, '..');

/** Page names the feature manifests load (built, or built with a part still pending). */
function builtPages(): string[] {
  const names: string[] = [];
  const visit = (dir: string) => {
    for (const entry of readdirSync(dir)) {
      if (entry === 'node_modules' || entry === 'e2e' || entry === 'dist' || entry.startsWith('.')) continue;
      const full = path.join(dir, entry);
      if (statSync(full).isDirectory()) visit(full);
      else if (/^feature\.tsx?$/.test(entry)) {
        for (const match of readFileSync(full, 'utf8').matchAll(/\b(\w+): (?:page|named|pending)\(/g)) names.push(match[1] as string);
      }
    }
  };
  for (const area of ['core', 'clinical', 'practice', 'ai', 'training']) visit(path.join(clientDir, area));
  return names;
}

/**
 * A write with a request context's session: access tokens live a few seconds in this run, so a
 * write refused for an expired token refreshes the session and is sent again (a refused write
 * changed nothing).
 */
async function post(request: APIRequestContext, url: string, options: Parameters<APIRequestContext['post']>[1]) {
  const answer = await request.post(url, options);
  if (answer.status() !== 401) return answer;
  await request.post('/api/auth/refresh', { headers });
  return request.post(url, options);
}

async function seed(request: APIRequestContext): Promise<{ email: string; chart: number; accounts: Accounts }> {
  const email = await newVerifiedClinician(request, `Lena${PAYLOADS.bidi}`, `Ortiz ${PAYLOADS.image}`, DEMO_PASSWORD);
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const created = await post(request, '/api/patients', {
    headers,
    data: {
      display_name: `${PAYLOADS.bidi} ${PAYLOADS.script}`,
      client_id: 'C-9\u202E',
      age: AGE,
      gender: `F\u202E ${PAYLOADS.mustache}`,
      diagnoses: `${PAYLOADS.svg} ${PAYLOADS.dollar}`,
      presenting_concerns: SHORT,
      notes: SHORT,
      treatment_goals: `${PAYLOADS.frame} ${PAYLOADS.long.slice(0, 7000)}`,
      client_overview: ALL,
      referral_source: PAYLOADS.link,
      email: 'hostile@example.org',
    },
  });
  expect(created.ok(), await created.text()).toBe(true);
  const chart = ((await created.json()) as { id: number }).id;
  // An unsigned note, so the Sessions tab, the note editor and the unsigned list show the payloads.
  const session = await post(request, `/api/patients/${chart}/sessions`, {
    headers,
    data: {
      note_format: 'SOAP',
      subjective: ALL,
      objective: SHORT,
      assessment: `${PAYLOADS.svg} ${PAYLOADS.bidi}`,
      plan: PAYLOADS.link,
      icd10_codes: PAYLOADS.mustache,
      ai_feedback: SHORT,
      treatment_plan: `${PAYLOADS.dollar} ${PAYLOADS.image}`,
    },
  });
  expect(session.ok(), await session.text()).toBe(true);
  // A missed session yesterday, drafted into a follow-up proposal and revised once, so the
  // proposals pages show the chart's name in titles, drafts and the timeline.
  const missed = await post(request, '/api/agent/appointments', {
    headers,
    data: { patientId: chart, scheduledStart: new Date(Date.now() - 26 * 3_600_000).toISOString(), durationMinutes: 50 },
  });
  expect(missed.ok(), await missed.text()).toBe(true);
  const missedBody = (await missed.json()) as { appointment?: { id: number }; appointments?: { id: number }[] };
  const missedId = missedBody.appointment?.id ?? missedBody.appointments?.[0]?.id;
  expect((await post(request, `/api/agent/appointments/${missedId}/noshow`, { headers })).ok()).toBe(true);
  const drafted = await post(request, '/api/assistant/no-show/run', { headers, data: {} });
  const proposalId = ((await drafted.json()) as { proposal: { id: string } }).proposal.id;
  const revised = await post(request, `/api/assistant/proposals/${proposalId}/decision`, {
    headers,
    data: { decision: 'reiterate', feedback: SHORT },
  });
  expect(revised.ok(), await revised.text()).toBe(true);
  // A background request named with payloads: the workflows' activity lists it.
  expect((await post(request, '/api/agent/tasks', { headers, data: { prompt: SHORT } })).ok()).toBe(true);
  // A second, plain row, so the caseload shows what the hostile one sits beside.
  expect((await post(request, '/api/patients', { headers, data: { display_name: 'Maya Brooks', age: 34 } })).ok()).toBe(true);
  for (const [key, value] of Object.entries({
    signature: SHORT,
    display_title: PAYLOADS.script,
    website: PAYLOADS.link,
    note_footer: { text: PAYLOADS.mustache, html: PAYLOADS.image },
  })) {
    expect((await post(request, '/api/settings', { headers, data: { key, value } })).ok()).toBe(true);
  }
  await request.post('/api/auth/logout', { headers });
  return {
    email,
    chart,
    accounts: {
      clinician: email,
      trainee: await seedTrainee(request),
      associate: await seedAssociate(request),
      newTrainee: await newVerifiedClinician(request, `Ivy${PAYLOADS.bidi}`, `Park ${PAYLOADS.script}`, DEMO_PASSWORD, {
        credential: 'trainee',
      }),
      newAssociate: await seedNewAssociate(request),
      owner: await seedOwner(request),
    },
  };
}

/** The setup answers an associate gives, each text field carrying payloads. */
const ASSOCIATE_SETUP = {
  practice_setting: 'Group practice',
  credential_number: `A-1\u202E ${PAYLOADS.mustache}`,
  licensure_board: `${PAYLOADS.bidi} ${PAYLOADS.svg}`,
  supervisor_name: `${PAYLOADS.bidi} ${PAYLOADS.script}`,
  supervisor_license: PAYLOADS.dollar,
  dashboard_focus: ['Notes', 'Clients'],
};

/** An associate of its own who has finished setup, with a hostile client on the caseload. */
async function seedAssociate(request: APIRequestContext): Promise<string> {
  const email = await newVerifiedClinician(request, `Noa${PAYLOADS.bidi}`, `Reyes ${PAYLOADS.frame}`, DEMO_PASSWORD, {
    credential: 'associate',
  });
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const done = await request.post('/api/onboarding/associate/complete', { headers, data: ASSOCIATE_SETUP });
  expect(done.ok(), await done.text()).toBe(true);
  const created = await request.post('/api/patients', {
    headers,
    data: { display_name: `${PAYLOADS.bidi} ${PAYLOADS.image}`, age: AGE, presenting_concerns: SHORT },
  });
  expect(created.ok(), await created.text()).toBe(true);
  await request.post('/api/auth/logout', { headers });
  return email;
}

/** A licensed clinician who opened a practice of their own, its name and a client carrying payloads. */
async function seedOwner(request: APIRequestContext): Promise<string> {
  const email = await newVerifiedClinician(request, `Ora${PAYLOADS.bidi}`, `Vance ${PAYLOADS.svg}`, DEMO_PASSWORD);
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const opened = await request.post('/api/practice/create', { headers, data: { name: `${PAYLOADS.bidi} ${PAYLOADS.script}` } });
  expect(opened.ok(), await opened.text()).toBe(true);
  const created = await request.post('/api/patients', { headers, data: { display_name: `${PAYLOADS.bidi} ${PAYLOADS.image}`, age: AGE } });
  expect(created.ok(), await created.text()).toBe(true);
  const item = await request.post('/api/compliance', { headers, data: { label: `${PAYLOADS.script} ${PAYLOADS.image}`, due_date: null } });
  expect(item.ok(), await item.text()).toBe(true);
  await request.post('/api/auth/logout', { headers });
  return email;
}

/** An associate halfway through setup, so the wizard opens on the step with the saved answers. */
async function seedNewAssociate(request: APIRequestContext): Promise<string> {
  const email = await newVerifiedClinician(request, `Kai${PAYLOADS.bidi}`, `Moss ${PAYLOADS.image}`, DEMO_PASSWORD, {
    credential: 'associate',
  });
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const saved = await request.put('/api/onboarding/associate/step/3', { headers, data: ASSOCIATE_SETUP });
  expect(saved.ok(), await saved.text()).toBe(true);
  await request.post('/api/auth/logout', { headers });
  return email;
}

/**
 * A trainee of its own whose hours log carries the payloads in a category, a site and an entry, and
 * whose supervision notebook carries them in a question, a discussion and a to-do.
 */
async function seedTrainee(request: APIRequestContext): Promise<string> {
  const email = await newVerifiedClinician(request, `Sam${PAYLOADS.bidi}`, `Lee ${PAYLOADS.svg}`, DEMO_PASSWORD, { credential: 'trainee' });
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const category = await request.post('/api/hours/categories', { headers, data: { name: `${PAYLOADS.bidi} ${PAYLOADS.image}` } });
  expect(category.ok(), await category.text()).toBe(true);
  const { id } = (await category.json()) as { id: number };
  const site = await request.post('/api/hours/sites', { headers, data: { name: `${PAYLOADS.svg} ${PAYLOADS.bidi}` } });
  expect(site.ok(), await site.text()).toBe(true);
  const today = new Date().toLocaleDateString('en-CA');
  const entry = await request.post('/api/hours/entries', {
    headers,
    data: {
      entry_date: today,
      category_id: id,
      hours: 1.5,
      title: `${PAYLOADS.bidi} ${PAYLOADS.script}`,
      note: SHORT,
      provider: PAYLOADS.link,
      site_id: ((await site.json()) as { id: number }).id,
    },
  });
  expect(entry.ok(), await entry.text()).toBe(true);
  // A queued question, a supervisor's words and a to-do in the supervision notebook.
  const question = await request.post('/api/agent/trainee/supervision-items', {
    headers,
    data: { title: `${PAYLOADS.bidi} ${PAYLOADS.image}`, details: SHORT, source: 'manual', priority: 'high', patient_id: null },
  });
  expect(question.ok(), await question.text()).toBe(true);
  const meeting = await request.post('/api/agent/trainee/supervision-session', {
    headers,
    data: {
      patient_id: null,
      discussion_notes: ALL,
      discussed_item_ids: [],
      action_items: [{ text: `${PAYLOADS.svg} ${PAYLOADS.link}`, due_at: today }],
    },
  });
  expect(meeting.ok(), await meeting.text()).toBe(true);
  // Past the first-run setup, so its stops show the trainee's own pages rather than the wizard.
  const done = await request.post('/api/onboarding/complete', { headers });
  expect(done.ok(), await done.text()).toBe(true);
  await request.post('/api/auth/logout', { headers });
  return email;
}

/** Drafts a letter from a template with hostile options, so the review shows them. */
async function writeLetter(page: Page): Promise<void> {
  await page.getByRole('button', { name: /Attendance confirmation/ }).click();
  await page.getByRole('textbox', { name: 'Recipient' }).fill(`${PAYLOADS.script} ${PAYLOADS.bidi} ${PAYLOADS.long}`);
  await page.getByRole('button', { name: 'Generate', exact: true }).click();
  await expect(page.getByRole('textbox', { name: 'Letter text' })).toBeVisible();
}

/** The portal client writes the payloads to the clinician; the thread shows them back as text. */
async function sendPortalMessage(page: Page): Promise<void> {
  await page.getByRole('textbox', { name: 'Your message' }).fill(SHORT);
  await page.getByRole('button', { name: 'Send' }).click();
  await expect(page.getByTestId('portal-message').last()).toContainText('hostile');
}

/** Asks for a video link for the hostile client, so the strip shows the answer. */
async function textVideoLink(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Text video link' }).click();
  await expect(page.getByRole('status').or(page.getByRole('alert')).first()).toBeVisible();
}

/** Opens the hostile note from the Sessions tab, so the editor shows its sections. */
async function openNote(page: Page): Promise<void> {
  await page.getByRole('link', { name: 'Open note' }).click();
  await expect(page.getByTestId('section-SOAP-subjective')).toBeVisible();
}

/** Starts the plan from the hostile legacy goals and adds a goal carrying the payloads. */
async function writePlan(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Start plan from these notes' }).click();
  await page.getByRole('button', { name: '+ Add goal' }).click();
  // A goal is at most 1000 characters; the rest of the long word is the legacy summary's.
  await page
    .getByPlaceholder('Goal (e.g. Reduce depressive symptoms)')
    .fill(`${PAYLOADS.script} ${PAYLOADS.bidi} ${PAYLOADS.long.slice(0, 900)}`);
  await page.getByPlaceholder('Target (e.g. PHQ-9 below 5)').fill(PAYLOADS.mustache);
  await page.getByRole('button', { name: 'Add goal' }).click();
  await expect(page.getByTestId('plan-goal')).toHaveCount(1);
}

/** Adds a task whose label carries the payloads. */
async function addTask(page: Page): Promise<void> {
  // A task label is at most 300 characters.
  await page.getByRole('textbox', { name: 'New task' }).fill(`${PAYLOADS.image} ${PAYLOADS.bidi} ${PAYLOADS.long.slice(0, 200)}`);
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await expect(page.getByTestId('chart-task')).toHaveCount(1);
}

/** The timeline, which lists the plan, goal and note written above. */
async function openTimeline(page: Page): Promise<void> {
  await page.getByRole('tab', { name: 'Timeline' }).click();
  await expect(page.getByTestId('timeline-event').first()).toBeVisible();
}

/** A template of the clinician's own, named and described with payloads, shown expanded. */
async function buildTemplate(page: Page): Promise<void> {
  // Through the page's session, refreshed when the short-lived access token has run out.
  await callAsPage(page, '/api/treatment-plan-templates', {
    name: `${PAYLOADS.svg} ${PAYLOADS.bidi}`,
    description: SHORT,
    presenting_concern: PAYLOADS.dollar,
    structure_json: {
      phases: [{ label: PAYLOADS.script, goals: [{ text_placeholder: PAYLOADS.long, interventions: [PAYLOADS.frame] }] }],
    },
  });
  await page.reload();
  const card = page.getByTestId('template-card').filter({ hasText: 'Mine' }).first();
  await card.getByRole('button', { name: 'Show phases' }).click();
  await expect(card.getByText('Measure:').or(card.getByText(PAYLOADS.frame)).first()).toBeVisible();
}

/** Opens the profile editor on the hostile chart. */
async function editProfile(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Edit details' }).click();
  await expect(page.getByRole('dialog', { name: 'Edit Client Profile' })).toBeVisible();
}

/** Imports pasted rows whose names and cells carry the payloads, so the result lists them. */
async function importRows(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Paste CSV' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import clients' });
  const cell = (text: string) => `"${text.replaceAll('"', '""')}"`;
  await dialog
    .getByRole('textbox', { name: 'CSV text' })
    .fill(`name,email,dob\n${cell(`${PAYLOADS.bidi} ${PAYLOADS.svg}`)},${cell(PAYLOADS.image)},1985-13-45\n${cell(PAYLOADS.script)},,\n`);
  await dialog.getByRole('button', { name: 'Import', exact: true }).click();
  await expect(dialog.getByRole('status')).toBeVisible();
}

/**
 * Brings a record whose every line carries the payloads, kept exact, to the review step, then opens
 * the chart picker, whose names are the walk's hostile charts.
 */
async function reviewImport(page: Page): Promise<void> {
  await page.getByText('Keep exact').click();
  await page
    .getByLabel('Pasted text')
    .fill([`Client name: ${SHORT}`, `Presenting problem: ${ALL}`, `Medications: ${SHORT}`, `PHQ-9: 14 ${SHORT}`].join('\n'));
  await page.getByRole('button', { name: 'Build chart with Nuvo' }).click();
  await expect(page.getByRole('heading', { name: 'Review the chart draft' })).toBeVisible();
  await page.getByText('Add to existing client').click();
  await page.getByPlaceholder('Search your caseload').click();
}

/** The assistant repeats what it was asked as formatted text: markup and a script link among it. */
async function askAssistant(page: Page): Promise<void> {
  const composer = page.getByRole('textbox', { name: 'Message Nuvo' });
  await composer.fill(`${SHORT} [open](${PAYLOADS.link})`);
  await composer.press('Enter');
  // The answer is text, or a card when the words name one of the walk's clients.
  await expect(
    page
      .getByTestId('assistant-message')
      .or(page.getByRole('button', { name: 'Open chart' }))
      .first(),
  ).toBeVisible();
  await expect(composer).toBeEnabled();
}

interface Findings {
  problems: string[];
}

function watch(page: Page): Findings {
  const findings: Findings = { problems: [] };
  page.on('dialog', (dialog) => {
    findings.problems.push(`dialog: ${dialog.message()}`);
    void dialog.dismiss();
  });
  page.on('pageerror', (error) => findings.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    const text = message.text();
    if (message.type() === 'error' && (text.includes(MARK) || text.includes('hostile'))) findings.problems.push(`console: ${text}`);
  });
  return findings;
}

/** What the payloads would leave behind in the page, if any ran or was parsed as markup. */
async function traces(page: Page): Promise<string[]> {
  return page.evaluate(
    ({ mark, evaluated }) => {
      const found: string[] = [];
      if ((window as unknown as Record<string, unknown>)[mark] !== undefined) found.push('a payload ran');
      if (document.querySelector('[data-hostile]')) found.push('a payload element was injected');
      for (const link of document.querySelectorAll<HTMLAnchorElement | HTMLIFrameElement>('a[href], iframe[src]')) {
        const target = link instanceof HTMLAnchorElement ? link.href : link.src;
        if (/^\s*javascript:/i.test(target)) found.push(`a live javascript: target (${link.tagName})`);
      }
      if (document.body.innerText.includes(evaluated)) found.push('a template was evaluated');
      if (/[\u202A-\u202E]/.test(document.body.innerText)) found.push('a direction override is shown as it came');
      for (const box of document.querySelectorAll<HTMLElement>('.mantine-Paper-root')) {
        if (box.scrollWidth > box.clientWidth + 1) found.push(`a box is wider than itself (${box.scrollWidth} > ${box.clientWidth})`);
      }
      const root = document.scrollingElement ?? document.documentElement;
      if (root.scrollWidth > window.innerWidth + 1) found.push(`the page scrolls sideways (${root.scrollWidth} > ${window.innerWidth})`);
      return found;
    },
    { mark: MARK, evaluated: EVALUATED },
  );
}

test('every built page has a line in the hostile walk', () => {
  const walked = new Set([...WALK.flatMap((stop) => stop.pages), ...Object.keys(NOT_WALKED)]);
  expect(builtPages().filter((name) => !walked.has(name))).toEqual([]);
});

test('every built page shows hostile content as plain text', async ({ page }) => {
  test.setTimeout(240_000);
  const { chart, accounts } = await seed(page.request);
  const findings = watch(page);
  // The tasks inbox keeps its live stream open on every workspace page, so the network never goes
  // quiet; without it the inbox polls, and each stop can wait for its data as before.
  await page.route('**/api/agent/tasks/stream*', (route) => route.abort());
  const problems: string[] = [];
  let signedIn: Who = 'nobody';
  const shots = process.env.NUVO_E2E_SHOTS;

  for (const stop of WALK) {
    if (stop.as !== signedIn) {
      // Leave the last page first: still open, it would meet the next account's cookies and send
      // itself to the sign-in page in the middle of the next stop's navigation.
      await page.goto('about:blank');
      await page.context().clearCookies();
      if (stop.as !== 'nobody' && stop.as !== 'admin' && stop.as !== 'client') {
        const email = accounts[stop.as];
        expect((await page.request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
      } else if (stop.as === 'admin') {
        const password = process.env.NUVO_DEV_DEMO_ADMIN_PASSWORD || 'nuvo-demo-admin';
        expect(
          (await page.request.post('/api/auth/admin-login', { headers, data: { email: 'admin@demo.nuvo.test', password } })).ok(),
        ).toBe(true);
      } else if (stop.as === 'client') {
        const password = process.env.NUVO_DEV_DEMO_CLIENT_PASSWORD || 'nuvo-demo-client';
        expect(
          (await page.request.post('/api/client-auth/login', { headers, data: { email: 'client@demo.nuvo.test', password } })).ok(),
        ).toBe(true);
      }
      signedIn = stop.as;
    }
    const target = stop.path.replace('{chart}', String(chart));
    await page.goto(target);
    await page.waitForLoadState('networkidle');
    // A signed-in stop that ended on a sign-in page would check nothing of what was seeded.
    if (stop.as !== 'nobody') expect(new URL(page.url()).pathname, target).not.toMatch(/login$/);
    // Nor did one a guard sent elsewhere, to a setup or another home, check the page it names.
    expect(new URL(page.url()).pathname, target).toBe(new URL(target, page.url()).pathname);
    if (stop.then) await stop.then(page);
    for (const problem of [...(await traces(page)), ...findings.problems.splice(0)]) problems.push(`${target}: ${problem}`);
    // NUVO_E2E_SHOTS=<folder> keeps a picture of each stop, to look at what the payloads look like.
    if (shots) await page.screenshot({ path: path.join(shots, `hostile-${String(WALK.indexOf(stop)).padStart(2, '0')}.png`) });
  }
  expect(problems).toEqual([]);
});

test('a name with a direction override cannot reorder the age beside it', async ({ page }) => {
  const { email, chart } = await seed(page.request);
  expect((await page.request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  await page.goto(`/patients/${chart}`);
  const line = page.getByText(/C-9.*·.*40/);
  await expect(line).toBeVisible();
  // Where the "4" and the "0" of the age are drawn: left to right, as typed.
  const order = await line.evaluate((element) => {
    const node = [...element.childNodes].find((child) => child.textContent?.includes(' 40 '));
    const text = node?.textContent ?? '';
    const at = text.indexOf('40');
    const range = document.createRange();
    const box = (index: number) => {
      range.setStart(node as Node, index);
      range.setEnd(node as Node, index + 1);
      return range.getBoundingClientRect().left;
    };
    return { four: box(at), zero: box(at + 1) };
  });
  expect(order.four).toBeLessThan(order.zero);
  await expect(page.getByRole('heading', { level: 1 })).toHaveText(/^Anngnp\.exe /);
});
