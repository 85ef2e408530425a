import { expect, test } from '@playwright/test';
import { Secret, TOTP } from 'otpauth';
import { ACCESS_TTL_SECONDS } from './playwright.config';
import {
  DEMO_PASSWORD,
  DEMO_TOTP_SECRET,
  emailedLink,
  expectSignedInAs,
  newVerifiedClinician,
  signIn,
  signOut,
  uniqueEmail,
} from './support';

const ttlPassed = () => new Promise((resolve) => setTimeout(resolve, (ACCESS_TTL_SECONDS + 1) * 1000));

test('a new clinician registers, verifies through the emailed link, and stays signed in across reloads and token expiry', async ({
  page,
}) => {
  const email = uniqueEmail('new');
  await page.goto('/register');
  await page.getByRole('button', { name: /Associate/ }).click();
  await page.getByRole('textbox', { name: 'First name', exact: true }).fill('Rosa');
  await page.getByRole('textbox', { name: 'Last name', exact: true }).fill('Marin');
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill(email);
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill('correct horse battery');
  await page.getByRole('textbox', { name: 'Confirm password', exact: true }).fill('correct horse battery');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect(page.getByRole('alert')).toHaveText('License number is required for associate and licensed accounts.');
  await page.getByRole('textbox', { name: 'License number', exact: true }).fill('AMFT 4242');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect(page.getByRole('heading', { name: 'Check your email' })).toBeVisible();
  await expect(page.getByText(email)).toBeVisible();

  // Signing in before verifying is refused with the service's reason.
  await signIn(page, email, 'correct horse battery');
  await expect(page.getByText('Email not verified')).toBeVisible();
  await expect(page.getByText('Please verify your email before signing in.')).toBeVisible();
  await page.getByRole('button', { name: 'Resend verification email' }).click();
  await expect(page.getByText('Verification email sent. Check your inbox.')).toBeVisible();

  await page.goto(await emailedLink(email, 'Verify your Nuvo email'));
  await expect(page.getByText('Email verified')).toBeVisible();
  // A new associate starts with their setup.
  await expect(page).toHaveURL(/\/a\/welcome$/);
  // The associate setup's first step is the page's heading.
  const welcome = page.getByRole('heading', { level: 1 });
  await expect(welcome).toBeVisible();

  // The browser tab keeps the session in HttpOnly cookies, never in storage page script can read.
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('token') || k.includes('refresh')));
  expect(stored).toEqual([]);

  await page.reload();
  await expect(welcome).toBeVisible();
  await expect(page).toHaveURL(/\/a\/welcome$/);

  await ttlPassed();
  const refreshed = page.waitForResponse((r) => r.url().endsWith('/api/auth/refresh') && r.status() === 200);
  await page.reload();
  await refreshed;
  await expect(welcome).toBeVisible();
  await expect(page).toHaveURL(/\/a\/welcome$/);
});

test('a refresh token that was used elsewhere ends the session on the sign-in page', async ({ page, playwright, baseURL }) => {
  await signIn(page, 'associate@demo.nuvo.test');
  await expectSignedInAs(page, 'Amir Haddad');
  const refresh = (await page.context().cookies()).find((c) => c.name === 'nuvo_refresh');
  expect(refresh?.httpOnly).toBe(true);

  // Someone else spends the same refresh token first. The open home keeps calling the service; its
  // own refreshes are held back until the service's short grace for concurrent exchanges is over, so
  // the page comes second, as the copied token's owner would.
  await page.route('**/api/auth/refresh', (route) => route.abort());
  const other = await playwright.request.newContext({ baseURL });
  const stolen = await other.post('/api/auth/refresh', { headers: { cookie: `nuvo_refresh=${refresh?.value}`, origin: baseURL ?? '' } });
  expect(stolen.status()).toBe(200);
  await other.dispose();

  await ttlPassed();
  await page.waitForTimeout(2_500);
  await page.unroute('**/api/auth/refresh');
  await page.reload();
  await expect(page).toHaveURL(/\/login$/);
  await expect(page.getByRole('heading', { name: 'Sign in to Nuvo' })).toBeVisible();
});

test('a wrong password shows the service refusal and keeps what was typed', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test', 'not the password');
  await expect(page.getByRole('alert')).toHaveText('Invalid email or password.');
  await expect(page.getByRole('textbox', { name: 'Email', exact: true })).toHaveValue('licensed@demo.nuvo.test');
});

test('two-step sign-in takes the authenticator code, and a backup code once', async ({ page }) => {
  await signIn(page, 'twostep@demo.nuvo.test');
  await expect(page.getByRole('heading', { name: 'Two-step verification' })).toBeVisible();
  await expect(page.getByText('Enter the 6-digit code from your authenticator app.')).toBeVisible();
  await page.getByRole('textbox', { name: 'Code', exact: true }).fill('000000');
  await page.getByRole('button', { name: 'Verify' }).click();
  await expect(page.getByRole('alert')).toHaveText('That code did not match. Try again.');

  await page.getByRole('button', { name: 'Use a different account' }).click();
  await expect(page.getByRole('heading', { name: 'Sign in to Nuvo' })).toBeVisible();

  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  const code = new TOTP({ secret: Secret.fromBase32(DEMO_TOTP_SECRET) }).generate();
  await page.getByRole('textbox', { name: 'Code', exact: true }).fill(code);
  await page.getByRole('button', { name: 'Verify' }).click();
  await expectSignedInAs(page, 'Tomas Berg');
  await signOut(page);
  await expect(page).toHaveURL(/\/login$/);

  await signIn(page, 'twostep@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Code', exact: true }).fill('nuvo-0003');
  await page.getByRole('button', { name: 'Verify' }).click();
  await expectSignedInAs(page, 'Tomas Berg');
});

test('a forgotten password is reset through the emailed link', async ({ page, request }) => {
  const email = await newVerifiedClinician(request, 'Reese', 'Tran', DEMO_PASSWORD);
  await page.goto('/login');
  await page.getByRole('link', { name: 'Forgot password?' }).click();
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill(email);
  await page.getByRole('button', { name: 'Send reset link' }).click();
  await expect(page.getByText("you'll receive a password reset link shortly.")).toBeVisible();

  await page.goto(await emailedLink(email, 'Reset your Nuvo password'));
  await page.getByRole('textbox', { name: 'New password', exact: true }).fill('a fresh password');
  await page.getByRole('textbox', { name: 'Confirm new password', exact: true }).fill('a different one');
  await page.getByRole('button', { name: 'Set new password' }).click();
  await expect(page.getByRole('alert')).toHaveText('Passwords do not match.');
  await page.getByRole('textbox', { name: 'Confirm new password', exact: true }).fill('a fresh password');
  await page.getByRole('button', { name: 'Set new password' }).click();
  await expect(page.getByText('Your password has been reset.')).toBeVisible();
  await expect(page).toHaveURL(/\/login$/, { timeout: 6000 });

  await signIn(page, email, DEMO_PASSWORD);
  await expect(page.getByRole('alert')).toHaveText('Invalid email or password.');
  await signIn(page, email, 'a fresh password');
  await expect(page).toHaveURL(/\/dashboard$/);
  await expectSignedInAs(page, 'Reese Tran');
});

test('an idle session warns, can be kept, and then signs out', async ({ page }) => {
  await page.clock.install();
  await signIn(page, 'licensed@demo.nuvo.test');
  await expectSignedInAs(page, 'Lena Ortiz');

  // Demo accounts sign out after 30 idle minutes; the warning comes 30 s before.
  await page.clock.fastForward('29:31');
  const dialog = page.getByRole('dialog', { name: 'Still there?' });
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText('Nuvo will sign you out in 29 seconds to protect client information.');
  await page.clock.fastForward(5000);
  await expect(dialog).toContainText('sign you out in 24 seconds');
  await dialog.getByRole('button', { name: 'Stay signed in' }).click();
  await expect(dialog).toBeHidden();

  await page.clock.fastForward('29:00');
  await expectSignedInAs(page, 'Lena Ortiz');
  await page.clock.fastForward('01:01');
  await expect(page).toHaveURL(/\/login\?reason=idle$/);
  await expect(page.getByText('You were signed out for inactivity. Please sign in again to continue.')).toBeVisible();
  // The service ended the session too: a reload does not bring it back.
  await page.clock.runFor(100);
  await page.goto('/dashboard');
  await expect(page).toHaveURL(/\/login$/);
});
