import { type ChildProcess, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import path from 'node:path';
import { expect, test } from '@playwright/test';
import { buildDesktop, repoDir, sandbox, servicePort, startProcess, stop, WebDriver, type Sandbox } from './support';

const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';

let service: ChildProcess | undefined;
let driverProcess: ChildProcess | undefined;
let box: Sandbox;
let driver: WebDriver;
let origin = '';

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

test.beforeAll(async () => {
  // A first run builds the whole program; later runs only what changed.
  test.setTimeout(170_000);
  const port = await servicePort();
  origin = `http://127.0.0.1:${port}`;
  const binary = buildDesktop(origin);
  box = sandbox();
  service = await startProcess(
    'node',
    [
      path.join(repoDir, 'devservice', 'dist', 'main.js'),
      '--port',
      String(port),
      '--db',
      ':memory:',
      '--demo',
      '--client-dist',
      path.join(repoDir, 'build', 'desktop-e2e', 'client-dist'),
      '--log-level',
      'warn',
    ],
    box.env,
    /devservice listening/,
    'devservice',
  );
  const driverPort = await freePort();
  // The driver prints nothing when it is up; its status call says so.
  driverProcess = spawn('WebKitWebDriver', [`--port=${driverPort}`], { env: box.env, stdio: 'ignore' });
  driver = new WebDriver(`http://127.0.0.1:${driverPort}`);
  await expect.poll(async () => (await fetch(`http://127.0.0.1:${driverPort}/status`).catch(() => null))?.ok ?? false).toBe(true);
  await driver.start(binary);
});

test.afterAll(async () => {
  await driver?.end();
  // Closing the session closes the program; give its helper processes a moment to go.
  await new Promise((resolve) => setTimeout(resolve, 500));
  await stop(driverProcess);
  await stop(service);
  box?.cleanup();
});

test('the desktop window signs a clinician in through the system browser', async ({ page }) => {
  await expect.poll(() => driver.url()).toMatch(/^nuvo:\/\/localhost\/login$/);
  await driver.clickButton('Continue in browser');

  // The window asked the system to open the approval page; the stand-in opener recorded it.
  await expect.poll(() => box.opened().length).toBe(1);
  const approveUrl = new URL(box.opened()[0] ?? '');
  expect(approveUrl.origin).toBe(origin);
  expect(approveUrl.pathname).toBe('/desktop-login');

  // The browser signs in on its own and approves.
  await page.goto(approveUrl.href);
  await page.getByRole('link', { name: 'Continue to sign in' }).click();
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('licensed@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await page.getByRole('button', { name: 'Approve desktop sign-in' }).click();
  await expect(page.getByRole('heading', { name: 'Desktop sign-in approved' })).toBeVisible();

  // The window's poll picks the approval up and lands on the clinician's home.
  await expect.poll(() => driver.url(), { timeout: 20_000 }).toBe('nuvo://localhost/dashboard');
  await expect
    .poll(() =>
      driver.script<string>('const done = arguments[0]; done(document.querySelector("[data-testid=signed-in-name]")?.textContent ?? "")'),
    )
    .toBe('Lena Ortiz');
  const stored = await driver.script<[string | null, string | null]>(
    'arguments[0]([localStorage.getItem("nuvo_token") ? "token" : null, localStorage.getItem("nuvo_refresh") ? "refresh" : null])',
  );
  expect(stored).toEqual(['token', 'refresh']);
});

test('the host refuses addresses it must not open, and the page sees a rejected promise', async () => {
  const outcome = (args: Record<string, unknown>) =>
    driver.script<string>(
      `const done = arguments[1];
       window.__NUVO__.invoke('open_external_url', arguments[0]).then(
         () => done('resolved'),
         (e) => done('rejected: ' + String(e && e.message !== undefined ? e.message : e)));`,
      [args],
    );
  expect(await outcome({ url: 'mailto:someone@example.org' })).toBe('rejected: Only http and https URLs can be opened.');
  expect(await outcome({ url: ' https://example.org' })).toBe('rejected: Only http and https URLs can be opened.');
  expect(await outcome({})).toMatch(/^rejected: .+/);
  expect(await outcome({ url: 'HTTPS://Example.org/Case' })).toBe('resolved');
  await expect.poll(() => box.opened().at(-1)).toBe('HTTPS://Example.org/Case');
  expect(box.opened().some((address) => address.startsWith('mailto:') || address.startsWith(' '))).toBe(false);
});
