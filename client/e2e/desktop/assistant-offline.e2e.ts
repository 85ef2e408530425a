import type { ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from '@playwright/test';
import {
  closeWindow,
  desktopBuild,
  localModelLoaded,
  type Driver,
  portIsFree,
  prepareModelFolder,
  sandbox,
  saveScreenshot,
  sidecarBeside,
  startDriver,
  startService,
  stop,
  TEST_MODEL,
  type Sandbox,
  type WebDriver,
} from './support';

const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';
const QUESTION = 'Ideas for sleep hygiene?';

let service: ChildProcess | undefined;
let started: Driver | undefined;
let box: Sandbox;
let driver: WebDriver;
let port = 0;
let modelsDir = '';

/** The program's own lines, for a failure to show what the local model server said. */
const programLines = () =>
  (started?.output() ?? '')
    .split('\n')
    .filter((line) => line.includes('[sidecar]') || line.includes('[nuvo]'))
    .slice(-40)
    .join('\n');

const page = <T>(body: string, args: unknown[] = []) => driver.script<T>(body, args);
const signedInName = () => page<string>('arguments[0](document.querySelector("[data-testid=signed-in-name]")?.textContent ?? "")');

test.beforeAll(async () => {
  test.setTimeout(120_000);
  const built = desktopBuild();
  port = built.port;
  if (!sidecarBeside(built.binary)) {
    throw new Error('The local model server is not built: run `make sidecar` first.');
  }
  box = sandbox();
  modelsDir = prepareModelFolder(box.env, { chosen: false });
  service = await startService(port, box.env);
  started = await startDriver(box.env);
  driver = started.driver;
  // The server's port is fixed: one left by an earlier program must be gone first.
  await expect.poll(() => portIsFree(8765), { timeout: 30_000 }).toBe(true);
  await driver.start(built.binary);
  await driver.resize(1280, 800);
});

test.afterEach(() => {
  const info = test.info();
  if (info.status !== info.expectedStatus) console.log(`The program's last lines:\n${programLines()}`);
});

test.afterAll(() => closeWindow({ driver, driverProcess: started?.process, service, box }));

test('with the service unreachable, the assistant answers from the local model, marked as offline', async () => {
  test.setTimeout(240_000);

  // Signed in while the service is up, so the window has its clinician to fall back on.
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe('nuvo://localhost/login');
  await driver.type('input[autocomplete=email]', 'licensed@demo.nuvo.test');
  await driver.type('input[autocomplete=current-password]', DEMO_PASSWORD);
  await driver.clickButton('Sign in');
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe('nuvo://localhost/dashboard');
  await expect.poll(signedInName, { timeout: 30_000 }).toBe('Lena Ortiz');

  // The setup panel offers what the catalogue lists, and the clinician picks the small model.
  type Setup = { offers: string[]; text: string };
  const setup = () =>
    page<Setup>(`
      const card = document.querySelector('[role=region][aria-label="Set up offline AI"]');
      arguments[0]({
        // The offers, not the card's own "Later" close button.
        offers: [...(card?.querySelectorAll('button') ?? [])].filter((b) => b.querySelector('p')).map((b) => b.querySelector('p')?.textContent.trim() ?? ''),
        text: card?.textContent ?? '',
      });`);
  await expect.poll(async () => (await setup()).offers, { timeout: 30_000 }).toEqual([TEST_MODEL, 'Larger model']);
  expect((await setup()).text).toContain('4.5 GB / 16+ GB RAM');
  await saveScreenshot(driver, 'offline-setup-choice');
  await driver.click(
    `//*[@role="region"][@aria-label="Set up offline AI"]//button[.//p[normalize-space(.)="${TEST_MODEL}"]]`,
    15_000,
    'xpath',
  );

  // The server checks and loads the file it already has, keeps the choice, and the panel goes.
  await expect.poll(localModelLoaded, { timeout: 90_000, intervals: [500] }).toBe(true);
  await expect.poll(async () => (await setup()).text, { timeout: 15_000 }).toBe('');
  const kept = JSON.parse(readFileSync(path.join(modelsDir, 'selection.json'), 'utf8')) as { key?: string };
  expect(kept.key).toBe('tiny');

  // Then the service goes away, and the window opens again on a closed port.
  await stop(service);
  expect(await portIsFree(port)).toBe(true);
  await driver.navigate('nuvo://localhost/dashboard');
  await expect.poll(signedInName, { timeout: 30_000 }).toBe('Lena Ortiz');

  await driver.click('[data-testid=assistant-launcher]');
  await driver.type('textarea[aria-label="Message Nuvo"]', QUESTION);
  await driver.click('button[aria-label="Send"]');

  // The answer streams into the panel; the finished one carries the offline marking.
  type Reply = { user: string[]; answer: string; badge: string; note: boolean; errors: string };
  const reply = () =>
    page<Reply>(`
      const done = arguments[0];
      const panel = document.querySelector('[data-testid=assistant-panel]');
      const all = (selector) => [...(panel?.querySelectorAll(selector) ?? [])];
      const last = all('[data-testid=assistant-message]').at(-1);
      done({
        user: all('[data-testid=user-message]').map((m) => m.textContent.trim()),
        answer: last?.firstElementChild?.textContent.trim() ?? '',
        badge: last?.querySelector('.mantine-Badge-root')?.textContent.trim() ?? '',
        note: !!last?.textContent.includes('From general clinical knowledge — not your records.'),
        errors: all('[role=alert]').map((m) => m.textContent.trim()).join(' | '),
      });`);
  await expect.poll(async () => (await reply()).note, { timeout: 120_000, intervals: [500] }).toBe(true);
  const finished = await reply();
  expect(finished).toMatchObject({ user: [QUESTION], badge: 'Offline', errors: '' });
  expect(finished.answer.length).toBeGreaterThan(0);
  await saveScreenshot(driver, 'assistant-offline-answer');
});
