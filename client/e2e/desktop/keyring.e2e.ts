import type { ChildProcess } from 'node:child_process';
import { expect, test } from '@playwright/test';
import { findInFiles, keyringLookup } from './keyring';
import {
  accessTokenInUse,
  closeWindow,
  desktopBuild,
  sandbox,
  signInWindow,
  startDriver,
  startService,
  type Sandbox,
  type WebDriver,
  WINDOW_ORIGIN,
} from './support';

/**
 * Sessions and local drafts kept outside the web view's files, with the operating system's
 * keyring (a Secret Service on a private bus) and without one.
 */
const LENA = { email: 'licensed@demo.nuvo.test', home: '/dashboard', name: 'Lena Ortiz' };
const REFRESH_ITEM = 'refresh-token:clinician';
/** Words typed into a note and left unsaved: they go to the editor's stash. */
const NOTE_TEXT = 'Unsaved words: reports passive thoughts of death, no plan, sister nearby';

interface Run {
  box: Sandbox;
  service?: ChildProcess;
  driverProcess?: ChildProcess;
  driver?: WebDriver;
}

async function setUp(withKeyring: boolean): Promise<Run> {
  const built = desktopBuild();
  const box = sandbox({ keyring: withKeyring });
  const service = await startService(built.port, box.env);
  const { driver, process: driverProcess } = await startDriver(box.env);
  await driver.start(built.binary);
  return { box, service, driver, driverProcess };
}

async function tearDown(run: Run | undefined): Promise<void> {
  if (!run) return;
  await closeWindow({ driver: run.driver, driverProcess: run.driverProcess, service: run.service, box: run.box });
}

/** Closes the window and opens the program again, as a clinician would the next morning. */
async function restart(run: Run): Promise<void> {
  await run.driver!.end();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await run.driver!.start(desktopBuild().binary);
}

/** The user's data, cache and settings folders, where the web view and the program keep files. */
const userFolders = (box: Sandbox) => [box.env.XDG_DATA_HOME!, box.env.XDG_CACHE_HOME!, box.env.XDG_CONFIG_HOME!];

async function signedInName(driver: WebDriver): Promise<string> {
  return driver.script<string>('arguments[0](document.querySelector("[data-testid=signed-in-name]")?.textContent ?? "")');
}

/** Opens a new note for the clinician's first client: by loading the page, or inside the page. */
async function openNewNote(driver: WebDriver, origin: string, access: string, inPage = false): Promise<void> {
  const answer = await fetch(`${origin}/api/patients`, { headers: { Authorization: `Bearer ${access}` } });
  const [first] = (await answer.json()) as { id: number }[];
  const route = `/patients/${first!.id}/sessions/new`;
  if (!inPage) return driver.navigate(`${WINDOW_ORIGIN}${route}`);
  await driver.script('history.pushState({}, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate")); arguments[1]()', [route]);
}

async function signOut(driver: WebDriver): Promise<void> {
  await driver.click('[data-testid=account-menu]');
  await driver.clickButton('Sign out');
  await expect.poll(() => driver.url(), { timeout: 20_000 }).toBe(`${WINDOW_ORIGIN}/login`);
}

test.describe('with a keyring', () => {
  let run: Run | undefined;
  test.beforeAll(async () => {
    test.setTimeout(120_000);
    run = await setUp(true);
  });
  test.afterAll(() => tearDown(run));

  test('the session lives in the keyring, survives a restart, and leaves with sign-out; no token is in the user folders', async () => {
    test.setTimeout(150_000);
    const { box, driver } = run as Required<Run>;
    await signInWindow(driver, LENA);
    const access = await accessTokenInUse(driver);
    expect(access.length).toBeGreaterThan(10);
    await expect.poll(() => keyringLookup(box.env, REFRESH_ITEM)).toBeTruthy();

    // Words left unsaved in the editor go to its stash a second after the last key.
    await openNewNote(driver, desktopBuild().origin, access);
    await driver.type('textarea[data-testid^="section-"]', NOTE_TEXT);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const refresh = keyringLookup(box.env, REFRESH_ITEM)!;

    await restart(run!);
    await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${WINDOW_ORIGIN}${LENA.home}`);
    await expect.poll(() => signedInName(driver), { timeout: 30_000 }).toBe(LENA.name);
    // The restart renewed the session, which rotates the refresh token: the keyring has the new one.
    await expect.poll(() => keyringLookup(box.env, REFRESH_ITEM)).not.toBe(refresh);
    const renewed = keyringLookup(box.env, REFRESH_ITEM)!;
    const renewedAccess = await accessTokenInUse(driver);

    const needles = [access, refresh, renewed, renewedAccess, NOTE_TEXT, 'passive thoughts of death', 'nuvo_refresh', 'nuvo_token'];
    const search = findInFiles(userFolders(box), needles);
    console.log(
      `searched ${search.searched} files for ${needles.length} needles (UTF-8 and UTF-16):\n${search.files.join('\n')}\n${search.found.length} matches`,
    );
    expect(search.searched).toBeGreaterThan(0);
    expect(search.found).toEqual([]);

    // The sealed stash opens again in the new run and is offered back.
    await openNewNote(driver, desktopBuild().origin, renewedAccess);
    await expect
      .poll(() => driver.script<boolean>('arguments[0](Boolean(document.querySelector("[data-testid=stash-offer]")))'), { timeout: 30_000 })
      .toBe(true);
    await driver.clickButton('Restore');
    await expect
      .poll(() => driver.script<string>('arguments[0](document.querySelector(\'textarea[data-testid^="section-"]\')?.value ?? "")'))
      .toBe(NOTE_TEXT);

    await signOut(driver);
    expect(keyringLookup(box.env, REFRESH_ITEM)).toBeNull();
    await restart(run!);
    await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${WINDOW_ORIGIN}/login`);
  });
});

test.describe('without a keyring', () => {
  let run: Run | undefined;
  test.beforeAll(async () => {
    test.setTimeout(120_000);
    run = await setUp(false);
  });
  test.afterAll(() => tearDown(run));

  test('the session lasts the run, the window says once it will not be remembered, and a restart signs out', async () => {
    test.setTimeout(150_000);
    const { box, driver } = run as Required<Run>;
    await signInWindow(driver, LENA);
    const notice = 'This computer has no keyring, so Nuvo will not remember your sign-in after it closes.';
    await expect
      .poll(() => driver.script<string[]>('arguments[0]([...document.querySelectorAll("[role=status]")].map((e) => e.textContent))'))
      .toContain(notice);
    const access = await accessTokenInUse(driver);
    await expect.poll(() => signedInName(driver)).toBe(LENA.name);
    // Unsaved words stay in memory: the stash has no key to seal them with.
    await openNewNote(driver, desktopBuild().origin, access, true);
    await driver.type('textarea[data-testid^="section-"]', NOTE_TEXT);
    await new Promise((resolve) => setTimeout(resolve, 3000));

    await restart(run!);
    await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${WINDOW_ORIGIN}/login`);
    const search = findInFiles(userFolders(box), [access, NOTE_TEXT, 'passive thoughts of death', 'nuvo_refresh', 'nuvo_token']);
    expect(search.searched).toBeGreaterThan(0);
    expect(search.found).toEqual([]);
  });
});
