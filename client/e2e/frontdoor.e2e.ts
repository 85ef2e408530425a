import { expect, test } from '@playwright/test';

const ADMIN_PASSWORD = process.env.NUVO_DEV_DEMO_ADMIN_PASSWORD || 'nuvo-demo-admin';
const CLIENT_PASSWORD = process.env.NUVO_DEV_DEMO_CLIENT_PASSWORD || 'nuvo-demo-client';

test('the landing page leads to sign-in, and an unknown path lands on it', async ({ page }) => {
  await page.goto('/no-such-page');
  await expect(page).toHaveURL(/\/$/);
  await expect(page.getByRole('heading', { level: 1, name: 'The health record and practice assistant for therapists.' })).toBeVisible();
  await page.getByRole('banner').getByRole('link', { name: 'Sign in' }).click();
  await expect(page).toHaveURL(/\/login$/);
});

test('the platform administrator signs in, sees the overview, and signs out', async ({ page }) => {
  await page.goto('/admin/login');
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('admin@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill('wrong password');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(page.getByRole('alert')).toBeVisible();
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(ADMIN_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Overview' })).toBeVisible();
  await expect(page.getByText('Signed in as admin@demo.nuvo.test.')).toBeVisible();
  await page.getByRole('link', { name: 'Accounts' }).click();
  await expect(page.getByText('This page is not available yet')).toBeVisible();
  await page.getByRole('button', { name: 'Sign out', exact: true }).click();
  await expect(page).toHaveURL(/\/admin\/login$/);
});

test('a portal client reaches a home with a menu and signs out', async ({ page }) => {
  await page.goto('/client/login');
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('client@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(CLIENT_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(page).toHaveURL(/\/client\/home$/);
  const menu = page.getByRole('navigation', { name: 'Portal navigation' });
  await expect(menu.getByRole('link', { name: 'Messages' })).toBeVisible();
  await menu.getByRole('link', { name: 'Settings' }).click();
  await expect(page).toHaveURL(/\/client\/settings$/);
  await page.getByRole('button', { name: 'Sign out', exact: true }).click();
  await expect(page).toHaveURL(/\/client\/login$/);
});
