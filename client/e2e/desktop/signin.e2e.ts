import type { ChildProcess } from 'node:child_process';
import { expect, test } from '@playwright/test';
import { keyringLookup } from './keyring';
import { closeWindow, desktopBuild, sandbox, startDriver, startService, type Sandbox, type WebDriver } from './support';

const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';

let service: ChildProcess | undefined;
let driverProcess: ChildProcess | undefined;
let box: Sandbox;
let driver: WebDriver;
let origin = '';

test.beforeAll(async () => {
  test.setTimeout(90_000);
  const built = desktopBuild();
  origin = built.origin;
  box = sandbox();
  service = await startService(built.port, box.env);
  ({ driver, process: driverProcess } = await startDriver(box.env));
  await driver.start(built.binary);
});

test.afterAll(() => closeWindow({ driver, driverProcess, service, box }));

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
  // The session is kept by the keyring, not in the web view's storage file.
  const stored = await driver.script<[string | null, string | null]>(
    'arguments[0]([localStorage.getItem("nuvo_token"), localStorage.getItem("nuvo_refresh")])',
  );
  expect(stored).toEqual([null, null]);
  await expect.poll(() => keyringLookup(box.env, 'refresh-token:clinician')).toBeTruthy();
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
