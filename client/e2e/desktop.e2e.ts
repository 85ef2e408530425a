import { expect, test } from '@playwright/test';
import { DEMO_PASSWORD, newVerifiedClinician, signIn } from './support';

const DESKTOP = { origin: 'nuvo://localhost' };

test('a browser approves a desktop sign-in: signs in first, approves once, and the desktop receives the session', async ({
  page,
  playwright,
  baseURL,
}) => {
  // The desktop's side, as the window sends it: no cookies, its own origin.
  const desktop = await playwright.request.newContext({ baseURL, extraHTTPHeaders: DESKTOP });
  const started = await desktop.post('/api/auth/desktop-login/start', { data: { source: 'desktop', provider_hint: 'google' } });
  expect(started.ok()).toBe(true);
  const ticket = (await started.json()) as { code: string; approve_url: string };
  const status = async () => (await desktop.get(`/api/auth/desktop-login/status?code=${encodeURIComponent(ticket.code)}`)).json();
  expect(await status()).toEqual({ status: 'pending' });

  const approvePage = new URL(ticket.approve_url);
  await page.goto(approvePage.pathname + approvePage.search);
  await expect(page.getByRole('heading', { name: 'Sign in in this browser' })).toBeVisible();
  await page.getByRole('link', { name: 'Continue to Google sign-in' }).click();
  await expect(page).toHaveURL(/\/login\?desktop_login_code=.+&provider=google$/);
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('licensed@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();

  await expect(page.getByRole('heading', { name: 'Sign in to Nuvo Desktop' })).toBeVisible();
  await expect(page.getByText('Lena Ortiz')).toBeVisible();
  await page.getByRole('button', { name: 'Approve desktop sign-in' }).click();
  await expect(page.getByRole('heading', { name: 'Desktop sign-in approved' })).toBeVisible();
  await expect(page.getByText('You can close this tab and return to Nuvo Desktop.')).toBeVisible();

  const approved = await status();
  expect(approved.status).toBe('approved');
  expect(approved.therapist.full_name).toBe('Lena Ortiz');
  const me = await desktop.get('/api/auth/me', { headers: { authorization: `Bearer ${approved.token as string}` } });
  expect((await me.json()).email).toBe('licensed@demo.nuvo.test');
  // Handed over once: a second poll, like a copied code, gets nothing.
  expect((await status()).status).toBe('consumed');

  // Approving the same request again shows the service's refusal.
  await page.reload();
  await page.getByRole('button', { name: 'Approve desktop sign-in' }).click();
  await expect(page.getByRole('alert')).toHaveText('This desktop sign-in was already approved.');
  await desktop.dispose();
});

test('an approval page without a code says so and sends nothing', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).toHaveURL(/\/dashboard$/);
  const approvals: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/desktop-login/approve')) approvals.push(request.url());
  });
  await page.goto('/desktop-login');
  await expect(page.getByRole('heading', { name: 'Desktop sign-in link is missing' })).toBeVisible();
  await expect(page.getByText('Return to Nuvo Desktop and start browser sign-in again.')).toBeVisible();
  expect(approvals).toEqual([]);
});

test('switching the language to Spanish reloads into Spanish and saves it on the account', async ({ page, request }) => {
  // An account of its own: the saved language would follow the shared demo accounts elsewhere.
  const email = await newVerifiedClinician(request, 'Sofia', 'Lenz', 'correct horse battery');
  await signIn(page, email, 'correct horse battery');
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.goto('/settings');
  await expect(page.getByRole('heading', { name: 'Language' })).toBeVisible();
  await page.getByText('Español', { exact: true }).click();
  await expect(page.getByText('Nuvo se volverá a cargar para mostrarse en Español.')).toBeVisible();
  await page.getByRole('button', { name: 'Continuar' }).click();

  await expect(page.getByRole('heading', { name: 'Idioma' })).toBeVisible();
  // The rest of the settings page follows the chosen language too.
  await expect(page.getByRole('heading', { name: 'Apariencia' })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem('nuvo_locale'))).toBe('es');
  // Access tokens live 4 s in this run: on a busy machine the page's session may need its refresh first.
  const settings = await page.evaluate(async () => {
    let answer = await fetch('/api/settings', { credentials: 'include' });
    if (answer.status === 401) {
      await fetch('/api/auth/refresh', { method: 'POST', credentials: 'include' });
      answer = await fetch('/api/settings', { credentials: 'include' });
    }
    return answer.json();
  });
  expect(settings).toMatchObject({ ui_locale: 'es' });
});
