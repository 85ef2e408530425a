import type { ChildProcess } from 'node:child_process';
import { expect, test } from '@playwright/test';
import {
  accessTokenInUse,
  closeWindow,
  desktopBuild,
  localModelLoaded,
  portIsFree,
  prepareModelFolder,
  sandbox,
  saveScreenshot,
  signInWindow,
  sidecarBeside,
  startDriver,
  startService,
  WINDOW_ORIGIN as ORIGIN,
  type Sandbox,
  type WebDriver,
} from './support';

/*
 * Every built page, opened in the desktop window by the role that uses it. WebKit is not the
 * browser the page tests run in, so this is where a page that only breaks in the window shows:
 * each stop needs its heading, no error screen, and leaves a screenshot with the results.
 */

/** Texts of the error screens: the rendering-error boundary and a failed load. */
const BROKEN = ['The interface hit a rendering error', 'Something went wrong'];

interface Stop {
  /** The screenshot's name. */
  shot: string;
  /** "{chart}" stands for a chart of the signed-in clinician. */
  path: string;
  /** A heading (h1 to h3) the page must show; CHART is the chart's name. */
  heading: string | RegExp | string[];
  /** The tab to switch to (a chart's, or the outcomes page's). */
  tab?: string;
  /** What to do once the page has settled; the screenshot follows. */
  then?: () => Promise<void>;
}

interface Role {
  email: string;
  /** Where sign-in lands. */
  home: string;
  name: string;
  stops: Stop[];
}

let service: ChildProcess | undefined;
let driverProcess: ChildProcess | undefined;
let box: Sandbox;
let driver: WebDriver;

const page = <T>(body: string, args: unknown[] = []) => driver.script<T>(body, args);

/** Clicks the choice of a segmented control (its label) with exactly this text. */
const choose = (label: string) => driver.click(`//label[normalize-space(.)=${JSON.stringify(label)}]`, 15_000, 'xpath');

/** The first chart of the signed-in clinician's caseload, asked of the service as the window would. */
async function firstChart(): Promise<{ id: number; names: string[] }> {
  const token = await accessTokenInUse(driver);
  const answer = await fetch(`${desktopBuild().origin}/api/patients`, { headers: { Authorization: `Bearer ${token}` } }).catch(() => null);
  const rows: unknown = answer?.ok ? await answer.json() : [];
  const p = ((Array.isArray(rows) ? rows : [])[0] ?? {}) as { id?: number; display_name?: string; first_name?: string; last_name?: string };
  const names = [p.display_name, [p.first_name, p.last_name].filter(Boolean).join(' ')].filter((n): n is string => Boolean(n));
  return { id: p.id ?? 0, names };
}

interface Seen {
  /** Headings rendered since the last move (an older one stays marked). */
  headings: string[];
  all: string[];
  /** The chart tab shown as selected. */
  tab: string;
  broken: string;
  busy: boolean;
}

const seen = () =>
  page<Seen>(
    `const broken = arguments[0];
     const text = document.body?.innerText ?? '';
     const all = [...document.querySelectorAll('h1, h2, h3')];
     arguments[1]({
       all: all.map((h) => h.textContent.trim()),
       headings: all.filter((h) => !h.hasAttribute('data-tour-old')).map((h) => h.textContent.trim()),
       tab: document.querySelector('[role=tab][aria-selected=true]')?.textContent.trim() ?? '',
       broken: broken.find((b) => text.includes(b)) ?? '',
       busy: !!document.querySelector('.mantine-Loader-root, .mantine-Skeleton-root[data-visible]'),
     });`,
    [BROKEN],
  );

const matches = (heading: Stop['heading']) => (headings: string[]) =>
  headings.some((h) => (typeof heading === 'string' ? h === heading : Array.isArray(heading) ? heading.includes(h) : heading.test(h)));
const CHART = ['the chart'];
/** Soft, so one run lists every page that fails rather than the first. */
const soft = expect.configure({ soft: true });

/**
 * Moves inside the running client, as its own links do: a reload per page would spend most of
 * the tour starting the client again. The headings on screen are marked first, so the check
 * below waits for the next page's own.
 */
const go = (path: string) =>
  page(
    `const path = arguments[0];
     if (location.pathname + location.search !== path) {
       document.querySelectorAll('h1, h2, h3').forEach((h) => h.setAttribute('data-tour-old', ''));
       history.pushState(null, '', path);
       dispatchEvent(new PopStateEvent('popstate'));
     }
     arguments[1]();`,
    [path],
  );

async function visit(stop: Stop, chart: number): Promise<void> {
  await go(stop.path.replace('{chart}', String(chart)));
  const found = matches(stop.heading);
  const tab = stop.tab ?? '';
  if (tab) await driver.click(`//*[@role="tab"][normalize-space(.)=${JSON.stringify(tab)}]`, 15_000, 'xpath');
  await soft
    .poll(
      async () => {
        const now = await seen();
        if (now.broken) return now.broken;
        // A page keeps its header while its tabs change: the selected tab shows the move.
        if (tab && now.tab !== tab) return `tab: ${now.tab || 'none'}`;
        return found(tab ? now.all : now.headings) ? 'ok' : `headings: ${now.headings.join(' | ') || 'none'}`;
      },
      { message: `${stop.shot} (${stop.path})`, timeout: 20_000 },
    )
    .toBe('ok');
  if (stop.then) await stop.then();
  // Lazy parts of a page fill in after its heading; the screenshot waits a moment for them.
  await expect
    .poll(async () => (await seen()).busy, { timeout: 15_000 })
    .toBe(false)
    .catch(() => undefined);
  soft((await seen()).broken, `${stop.shot} shows an error screen`).toBe('');
  await saveScreenshot(driver, stop.shot);
}

const signIn = (role: Role) => signInWindow(driver, role);

async function openAssistant(): Promise<void> {
  await driver.click('[data-testid=assistant-launcher]');
  await expect
    .poll(() =>
      page<boolean>('arguments[0](!!document.querySelector("[data-testid=assistant-panel] textarea[aria-label=\\"Message Nuvo\\"]"))'),
    )
    .toBe(true);
}

async function openEditor(): Promise<void> {
  await driver.clickButton('New appointment');
  await expect.poll(() => page<boolean>('arguments[0](!!document.querySelector("[data-testid=appointment-editor]"))')).toBe(true);
}

async function openWeek(): Promise<void> {
  await choose('Week');
  await expect.poll(() => page<boolean>('arguments[0](!!document.querySelector("[data-testid=week-grid]"))')).toBe(true);
}

/**
 * The smart scrub in the window: the test program carries a tiny generated entity model, which
 * alone knows these names, place and organisation; the patterns take only the date.
 */
async function scrubWithModel(): Promise<void> {
  await page(
    `[...document.querySelectorAll('textarea')]
       .find((t) => [...t.labels].some((l) => l.textContent.trim() === 'Pasted text'))
       ?.setAttribute('data-tour-paste', '');
     arguments[0]();`,
  );
  await driver.type('textarea[data-tour-paste]', 'Seen by Okafor at Valley Clinic in Fresno on 03/14/2024.');
  await soft
    .poll(() => page<string>('arguments[0](document.querySelector("[data-testid=scrub-preview]")?.textContent ?? "")'), {
      message: 'the entity model scrubs in the window',
      timeout: 60_000,
    })
    .toBe('Seen by [NAME] at [ORGANIZATION] in [ADDRESS] on [DATE].');
}

const ROLES: Record<string, Role> = {
  licensed: {
    email: 'licensed@demo.nuvo.test',
    home: '/dashboard',
    name: 'Lena Ortiz',
    stops: [
      { shot: 'licensed-home', path: '/dashboard', heading: /Lena/ },
      { shot: 'caseload', path: '/patients', heading: 'Clients' },
      // The chart reads its tab from the address when it opens; after that the tabs switch it.
      ...['Overview', 'Timeline', 'Sessions', 'Plan', 'Safety', 'Tasks', 'Documents', 'Letters'].map((tab) => ({
        shot: `chart-${tab.toLowerCase()}`,
        path: '/patients/{chart}',
        heading: CHART,
        tab,
      })),
      { shot: 'note-editor', path: '/patients/{chart}/sessions/new', heading: CHART },
      { shot: 'unsigned-notes', path: '/unsigned', heading: /Unsigned session notes|All caught up/ },
      { shot: 'scribe', path: '/scribe', heading: 'Scribe' },
      { shot: 'workspace', path: '/workspace', heading: 'Session Workspace' },
      { shot: 'outcomes', path: '/outcomes', heading: 'Outcome Tracking' },
      { shot: 'outcomes-client', path: '/outcomes', heading: 'Outcome Tracking', tab: 'Client Progress' },
      { shot: 'acuity-board', path: '/acuity', heading: 'High-acuity board' },
      { shot: 'schedule-today', path: '/schedule', heading: 'Schedule' },
      // The same page: each view is chosen on it, as a clinician would.
      { shot: 'schedule-week', path: '/schedule', heading: 'Schedule', then: openWeek },
      { shot: 'schedule-month', path: '/schedule', heading: 'Schedule', then: () => choose('Month') },
      { shot: 'appointment-editor', path: '/schedule', heading: 'Schedule', then: openEditor },
      { shot: 'chart-import', path: '/m/paste', heading: 'Bring a client in from your EHR', then: scrubWithModel },
      { shot: 'settings', path: '/settings', heading: 'Settings' },
      // Last: the panel stays open over whatever page comes next.
      { shot: 'assistant-panel', path: '/dashboard', heading: /Lena/, then: openAssistant },
    ],
  },
  associate: {
    email: 'associate@demo.nuvo.test',
    home: '/a/dashboard',
    name: 'Amir Haddad',
    stops: [
      { shot: 'associate-home', path: '/a/dashboard', heading: /Amir/ },
      { shot: 'associate-hours', path: '/a/hours', heading: 'Hours' },
    ],
  },
  trainee: {
    email: 'trainee@demo.nuvo.test',
    home: '/t/dashboard',
    name: 'Tess Nguyen',
    stops: [
      { shot: 'trainee-home', path: '/t/dashboard', heading: /Tess/ },
      { shot: 'trainee-hours', path: '/t/hours', heading: 'Hours' },
    ],
  },
  owner: {
    email: 'owner@demo.nuvo.test',
    home: '/practice-admin',
    name: 'Omar Reyes',
    // The console's own heading stands while its figures load; the capacity card comes with them.
    stops: [{ shot: 'owner-home', path: '/practice-admin', heading: 'Capacity' }],
  },
};

test.beforeAll(async () => {
  test.setTimeout(150_000);
  const built = desktopBuild();
  box = sandbox();
  // With a finished offline setup the setup card stays out of the way, as for most clinicians.
  const local = sidecarBeside(built.binary);
  if (local) prepareModelFolder(box.env, { chosen: true });
  service = await startService(built.port, box.env);
  ({ driver, process: driverProcess } = await startDriver(box.env));
  // The local model server's port is fixed: one left by an earlier program must be gone first.
  if (local) await expect.poll(() => portIsFree(8765), { timeout: 30_000 }).toBe(true);
  await driver.start(built.binary);
  await driver.resize(1280, 800);
  if (local) await expect.poll(localModelLoaded, { timeout: 60_000, intervals: [500] }).toBe(true);
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${ORIGIN}/login`);
});

test.afterAll(() => closeWindow({ driver, driverProcess, service, box }));

for (const [who, role] of Object.entries(ROLES)) {
  test(`the ${who} clinician's pages render in the desktop window`, async () => {
    test.setTimeout(60_000 + role.stops.length * 15_000);
    await signIn(role);
    const needsChart = role.stops.some((s) => s.path.includes('{chart}'));
    const chart = needsChart ? await firstChart() : { id: 0, names: [] };
    if (needsChart) expect(chart.id, 'a chart in the caseload').toBeGreaterThan(0);
    for (const stop of role.stops) {
      await test.step(stop.shot, () => visit(stop.heading === CHART ? { ...stop, heading: chart.names } : stop, chart.id));
    }
  });
}
