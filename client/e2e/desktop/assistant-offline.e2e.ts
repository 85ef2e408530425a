import { type ChildProcess, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from '@playwright/test';
import {
  desktopBuild,
  type Driver,
  portIsFree,
  repoDir,
  sandbox,
  SIDECAR_NAME,
  sidecarBuildDir,
  startDriver,
  startService,
  stop,
  type Sandbox,
  type WebDriver,
} from './support';

const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';
/** The program's data folder under the user's data location, and the models folder in it. */
const APP_IDENTIFIER = 'app.nuvo.desktop';
const LOCAL_MODEL = 'http://127.0.0.1:8765';
const QUESTION = 'Ideas for sleep hygiene?';

let service: ChildProcess | undefined;
let started: Driver | undefined;
let box: Sandbox;
let driver: WebDriver;
let port = 0;

/**
 * A generated model left where the local model server keeps a finished setup: the file and the
 * record of the choice. The download address is never used, since the file is already there
 * (the server still checks its size and checksum before loading it).
 */
function installModel(dataHome: string): void {
  const models = path.join(dataHome, APP_IDENTIFIER, 'models');
  mkdirSync(models, { recursive: true });
  const file = path.join(models, 'tiny.gguf');
  // Run as its own program: its first line names the system Python, which has numpy.
  execFileSync(
    path.join(repoDir, 'sidecar', 'tools', 'make_test_model.py'),
    [file, '--gguf-py', path.join(sidecarBuildDir, 'llama.cpp', 'gguf-py')],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  const data = readFileSync(file);
  const choice = {
    key: 'tiny',
    name: 'Test model',
    tagline: 'Generated for this test',
    size_bytes: data.length,
    url: 'https://nuvo.example/downloads/desktop/models/tiny.gguf',
    sha256: createHash('sha256').update(data).digest('hex'),
  };
  writeFileSync(path.join(models, 'selection.json'), JSON.stringify(choice));
}

async function modelLoaded(): Promise<boolean> {
  const answer = await fetch(`${LOCAL_MODEL}/health`).catch(() => null);
  if (!answer?.ok) return false;
  const body = (await answer.json().catch(() => ({}))) as { model_loaded?: unknown };
  return body.model_loaded === true;
}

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
  if (!existsSync(path.join(path.dirname(built.binary), SIDECAR_NAME))) {
    throw new Error('The local model server is not built: run `make sidecar` first.');
  }
  box = sandbox();
  installModel(box.env.XDG_DATA_HOME ?? '');
  service = await startService(port, box.env);
  started = await startDriver(box.env);
  driver = started.driver;
  // The server's port is fixed: one left by an earlier program must be gone first.
  await expect.poll(() => portIsFree(8765), { timeout: 30_000 }).toBe(true);
  await driver.start(built.binary);
});

test.afterEach(() => {
  const info = test.info();
  if (info.status !== info.expectedStatus) console.log(`The program's last lines:\n${programLines()}`);
});

test.afterAll(async () => {
  await driver?.end();
  await new Promise((resolve) => setTimeout(resolve, 500));
  await stop(started?.process);
  await stop(service);
  box?.cleanup();
});

test('with the service unreachable, the assistant answers from the local model, marked as offline', async () => {
  test.setTimeout(240_000);

  // Signed in while the service is up, so the window has its clinician to fall back on.
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe('nuvo://localhost/login');
  await driver.type('input[autocomplete=email]', 'licensed@demo.nuvo.test');
  await driver.type('input[autocomplete=current-password]', DEMO_PASSWORD);
  await driver.clickButton('Sign in');
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe('nuvo://localhost/dashboard');
  await expect.poll(signedInName, { timeout: 30_000 }).toBe('Lena Ortiz');

  // Then the service goes away, and the window opens again on a closed port.
  await stop(service);
  expect(await portIsFree(port)).toBe(true);
  await driver.navigate('nuvo://localhost/dashboard');
  await expect.poll(signedInName, { timeout: 30_000 }).toBe('Lena Ortiz');

  // The program started the local model server beside it, which loads the installed model.
  await expect.poll(modelLoaded, { timeout: 90_000, intervals: [500] }).toBe(true);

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
});
