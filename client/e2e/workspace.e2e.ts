import { expect, test, type Page } from '@playwright/test';
import { expectSignedInAs, newVerifiedClinician, signIn } from './support';

const NOT_YET = 'This page is not available yet';

test.describe('each demo role lands on its own home after sign-in', () => {
  for (const [email, name, home, built] of [
    ['licensed@demo.nuvo.test', 'Lena Ortiz', '/dashboard', true],
    ['associate@demo.nuvo.test', 'Amir Haddad', '/a/dashboard', true],
    ['trainee@demo.nuvo.test', 'Tess Nguyen', '/t/dashboard', true],
    ['owner@demo.nuvo.test', 'Omar Reyes', '/practice-admin', true],
    ['staff@demo.nuvo.test', 'Sam Patel', '/practice-admin', true],
  ] as const) {
    test(`${email} → ${home}`, async ({ page }) => {
      await signIn(page, email);
      await expect(page).toHaveURL(new RegExp(`${home.replace(/\//g, '\\/')}$`));
      await expectSignedInAs(page, name);
      if (built) {
        await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
        await expect(page.getByText(NOT_YET)).toHaveCount(0);
      } else {
        await expect(page.getByText(NOT_YET)).toBeVisible();
      }
    });
  }
});

async function switchWorkspace(page: Page, mode: 'Admin' | 'Clinician') {
  await page.getByRole('radiogroup', { name: 'Workspace mode' }).getByText(mode, { exact: true }).click();
}

test('an owner in admin mode is kept in the console, except for settings and task pages', async ({ page }) => {
  await signIn(page, 'owner@demo.nuvo.test');
  await expectSignedInAs(page, 'Omar Reyes');
  await switchWorkspace(page, 'Admin');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await expect(page.getByRole('navigation', { name: 'Workspace navigation' }).getByText('Front Office')).toBeVisible();

  await page.goto('/patients');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await page.goto('/settings');
  await expect(page).toHaveURL(/\/settings$/);
  await expect(page.getByRole('heading', { level: 1, name: 'Settings' })).toBeVisible();
  await page.goto('/tasks/5');
  await expect(page).toHaveURL(/\/tasks\/5$/);

  // The choice is kept across reloads; switching back opens the caseload again.
  await page.goto('/dashboard');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await switchWorkspace(page, 'Clinician');
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.goto('/patients');
  await expect(page).toHaveURL(/\/patients$/);
});

test('on a phone the console header keeps the mode switch, the bell and the account menu on screen', async ({ browser, baseURL }) => {
  const context = await browser.newContext({ baseURL, viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await signIn(page, 'owner@demo.nuvo.test');
  await expect(page).toHaveURL(/\/practice-admin$/);
  for (const control of [
    page.getByRole('radiogroup', { name: 'Workspace mode' }),
    page.getByRole('button', { name: /alert/i }),
    page.getByRole('button', { name: 'Account' }),
  ]) {
    const box = (await control.boundingBox())!;
    expect(box.x + box.width).toBeLessThanOrEqual(390);
  }
  await context.close();
});

test('"/goals" redirects home without leaving itself in the history', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expectSignedInAs(page, 'Lena Ortiz');
  await page.goto('/outcomes');
  await expect(page.getByRole('heading', { name: 'Outcome Tracking' })).toBeVisible();
  await page.goto('/goals');
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.goBack();
  await expect(page).toHaveURL(/\/outcomes$/);
});

test('the alert bell opens an alert where it belongs and marks it read', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  const bell = page.getByRole('button', { name: /^\d+ new alerts?$/ });
  await expect(bell).toBeVisible();
  const before = Number((await bell.getAttribute('aria-label'))?.split(' ')[0]);
  await bell.click();
  await page.getByRole('button', { name: /Late cancellation/ }).click();
  await expect(page).toHaveURL(/\/billing\?client=3&late_cancel=42$/);
  await expect(page.getByRole('button', { name: `${before - 1} new alert${before - 1 === 1 ? '' : 's'}` })).toBeVisible();
});

test('the legal gate blocks a new clinician until every document is accepted', async ({ page, request }) => {
  const email = await newVerifiedClinician(request, 'Lee', 'Gale', 'correct horse battery', { acceptLegal: false });
  await signIn(page, email, 'correct horse battery');
  const gate = page.getByRole('dialog', { name: 'Before you continue' });
  await expect(gate).toBeVisible();
  await expect(gate.getByTestId('legal-counter')).toHaveText('0 of 3 agreed');
  const accept = gate.getByRole('button', { name: 'Accept and continue' });
  await expect(accept).toBeDisabled();

  // The workspace behind it cannot be used, and a reload brings the gate back.
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(page.getByRole('link', { name: 'Schedule' }).click({ timeout: 1500 })).rejects.toThrow();
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.reload();
  await expect(gate).toBeVisible();

  for (const title of ['Terms of Service', 'Privacy Policy', 'Business Associate Agreement']) {
    await gate.getByRole('checkbox', { name: title }).check();
  }
  await expect(gate.getByTestId('legal-counter')).toHaveText('3 of 3 agreed');
  await accept.click();
  await expect(gate).toBeHidden();
  await page.reload();
  await expectSignedInAs(page, 'Lee Gale');
  await expect(page.getByRole('dialog', { name: 'Before you continue' })).toHaveCount(0);
});

test('a page that fails to load reloads once, then shows the error screen within 60 s', async ({ page }) => {
  // Settings is a page module of its own; unbuilt pages are no longer separate files to fail.
  await signIn(page, 'licensed@demo.nuvo.test');
  await expectSignedInAs(page, 'Lena Ortiz');
  await page.route(/\/assets\/Settings-[\w-]+\.js$/, (route) => route.abort());
  let documentLoads = 0;
  page.on('request', (r) => {
    if (r.resourceType() === 'document' && new URL(r.url()).pathname === '/settings') documentLoads += 1;
  });

  await page.goto('/settings');
  await expect(page.getByRole('heading', { name: 'The interface hit a rendering error' })).toBeVisible();
  await expect(page.getByText('This is a UI problem, not a data loss problem. Your session data should still be intact.')).toBeVisible();
  expect(documentLoads).toBe(2);
  expect(await page.evaluate(() => sessionStorage.getItem('nuvo:last-render-error-reload-at'))).toMatch(/^\d+$/);

  // Once the file is back, "Reload Nuvo" recovers.
  await page.unroute(/\/assets\/Settings-[\w-]+\.js$/);
  await page.getByRole('button', { name: 'Reload Nuvo' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Settings' })).toBeVisible();
});
