import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { DEMO_PASSWORD, emailedLink, signIn, signOut, uniqueEmail } from './support';

const SAME_ORIGIN = { origin: `http://127.0.0.1:${process.env.NUVO_E2E_PORT}` };

/** A new, verified account of a credential, with the legal documents accepted; signed out after. */
async function newAccount(request: APIRequestContext, credential: 'trainee' | 'associate', first: string): Promise<string> {
  const email = uniqueEmail(first.toLowerCase());
  const registered = await request.post('/api/auth/register', {
    data: {
      first_name: first,
      last_name: 'Reyes',
      email,
      password: DEMO_PASSWORD,
      credential_type: credential,
      credential_number: credential === 'associate' ? 'AMFT 90210' : undefined,
    },
  });
  expect(registered.ok(), await registered.text()).toBe(true);
  const token = new URL(await emailedLink(email, 'Verify your Nuvo email'), 'http://x').searchParams.get('token');
  expect((await request.post('/api/auth/verify-email', { data: { token } })).ok()).toBe(true);
  const current = (await (await request.get('/api/legal/current')).json()) as {
    documents: { kind: string; version: string }[];
    needs: string[];
  };
  for (const doc of current.documents.filter((d) => current.needs.includes(d.kind))) {
    expect(
      (await request.post('/api/legal/accept', { headers: SAME_ORIGIN, data: { doc_kind: doc.kind, doc_version: doc.version } })).ok(),
    ).toBe(true);
  }
  await request.post('/api/auth/logout', { headers: SAME_ORIGIN });
  return email;
}

async function numberIn(page: Page, label: string): Promise<number> {
  return Number((await page.getByLabel(label, { exact: true }).innerText()).replace(/\D+/g, ' ').trim().split(' ')[0]);
}

test('the licensed demo account lands on its home, sees its numbers and opens a session chart', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(page.getByRole('heading', { level: 1 })).toContainText('Good to see you, Lena');
  const queue = page.getByRole('region', { name: 'Follow-up queue' });
  await expect(queue.getByRole('link', { name: /Open unsigned notes/ })).toBeVisible();
  await expect(page.getByRole('region', { name: 'Caseload at a glance' })).toContainText(/Active clients\s*\d+/i);
  const schedule = page.getByRole('region', { name: "Today's schedule" });
  const first = schedule.getByRole('link').first();
  if ((await schedule.getByRole('link').count()) > 0) {
    await first.click();
    await expect(page).toHaveURL(/\/(patients\/\d+|schedule)/);
  } else {
    await expect(schedule).toContainText(/No sessions today|No upcoming appointments/);
  }
});

test('on a narrow window the caseload card keeps its figures whole', async ({ browser, baseURL }) => {
  const context = await browser.newContext({ baseURL, viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).toHaveURL(/\/dashboard$/);
  const card = page.getByRole('region', { name: 'Caseload at a glance' });
  for (const label of ['Active clients', 'Sessions this week']) {
    const words = card.getByText(label, { exact: true });
    const lineHeight = await words.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
    // A word broken letter by letter stacks three or more lines.
    expect((await words.boundingBox())!.height, label).toBeLessThan(lineHeight * 2.5);
  }
  await context.close();
});

test('a failed card says so and the rest of the home still works', async ({ page }) => {
  await page.route('**/api/licensed/dashboard', (route) => route.fulfill({ status: 500, json: { error: 'Something went wrong.' } }));
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page.getByText('Some practice data is unavailable right now. Your shortcuts are still ready.')).toBeVisible();
  await expect(page.getByText(/All clear/)).toHaveCount(0);
  await page.getByRole('link', { name: 'New client' }).click();
  await expect(page).toHaveURL(/\/patients\?new=1$/);
});

test('the associate and trainee demo accounts land on their homes with their numbers', async ({ page }) => {
  await signIn(page, 'associate@demo.nuvo.test');
  await expect(page).toHaveURL(/\/a\/dashboard$/);
  await expect(page.getByText('Group practice', { exact: true })).toBeVisible();
  // The figures arrive after the frame; wait for them rather than read the first paint.
  await expect.poll(() => numberIn(page, 'Clients')).toBeGreaterThan(0);
  await expect(page.getByRole('region', { name: 'Licensure Ledger' })).toContainText(/hours logged in all/);
  await signOut(page);

  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  await expect(page.getByLabel('Case contexts', { exact: true })).toContainText(/\d+ cases?/);
  await expect(page.getByRole('region', { name: 'Hours toward licensure' })).toContainText('/');
});

test('a new trainee goes through setup with a sample case and lands in the workspace', async ({ page, request }) => {
  const email = await newAccount(request, 'trainee', 'Noor');
  await signIn(page, email);
  await expect(page).toHaveURL(/\/t\/welcome$/);
  await expect(page.getByRole('heading', { name: /Welcome to Nuvo, .*Noor/ })).toBeVisible();
  await page.getByRole('checkbox', { name: /I understand Nuvo/ }).check();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('textbox', { name: 'Where are you in your training?' }).fill('Second-year practicum');
  await page.getByRole('button', { name: 'Next' }).click();
  await expect(page.getByRole('heading', { name: 'Tell us about your training' })).toBeVisible();
  await page.getByRole('textbox', { name: 'School or program' }).fill('MA Counseling');
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('textbox', { name: 'Site supervisor name' }).fill('Dr. Imani Okafor');
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('button', { name: /Use a sample case/ }).click();
  await expect(page).toHaveURL(/\/t\/workspace\?first=1&patient=\d+$/);
  // Setup is done: the home no longer sends the trainee back to it.
  await page.goto('/t/dashboard');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
});

test('a new associate completes setup and reaches the associate home', async ({ page, request }) => {
  const email = await newAccount(request, 'associate', 'Kai');
  await signIn(page, email);
  await expect(page).toHaveURL(/\/a\/welcome$/);
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('radio', { name: 'Private practice under supervision' }).check();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('textbox', { name: 'Supervisor name' }).fill('Dr. Marcus Bell');
  await page.getByRole('button', { name: 'Next' }).click();
  await page.locator('label', { hasText: 'Outcomes' }).click();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('button', { name: 'Open dashboard' }).click();
  await expect(page).toHaveURL(/\/a\/dashboard$/);
  await expect(page.getByText('Private practice under supervision', { exact: true })).toBeVisible();
});

test('the phone today page and the day wrap-up open for the licensed demo account', async ({ browser, baseURL }) => {
  const context = await browser.newContext({ baseURL, viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  await signIn(page, 'licensed@demo.nuvo.test');
  await page.waitForURL((url) => !url.pathname.endsWith('/login'));
  await page.goto('/m/today');
  await expect(page.getByRole('link', { name: /Day wrap-up/ })).toBeVisible();
  await page.getByRole('link', { name: /Day wrap-up/ }).click();
  await expect(page).toHaveURL(/\/m\/day-wrap$/);
  await expect(page.getByRole('heading', { name: 'Day wrap-up' })).toBeVisible();
  // Whatever the notes list answers, a failed load is never a closed day.
  await expect(page.getByText(/Loading\.\.\./)).toHaveCount(0);
  if (await page.getByRole('alert').count()) await expect(page.getByText('Day closed out.')).toHaveCount(0);
  await context.close();
});
