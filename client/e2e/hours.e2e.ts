import { expect, test, type Page } from '@playwright/test';
import { FAKE_MICROPHONE, withSpeechService } from './speech';
import { callAsPage, signIn } from './support';

async function figure(page: Page, period: string): Promise<number> {
  return Number(await page.getByTestId(`hours-figure-${period}`).innerText());
}

async function logHours(page: Page, hours: string, title: string) {
  await page.getByRole('button', { name: 'Log hours' }).click();
  const dialog = page.getByRole('dialog', { name: 'Log hours' });
  await dialog.getByRole('textbox', { name: 'Hours' }).fill(hours);
  await dialog.getByRole('textbox', { name: 'Title' }).fill(title);
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
}

test('a trainee logs hours, shares the totals with a supervisor and revokes the link', async ({ page, browser, baseURL }) => {
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  await page.goto('/t/hours');
  await expect(page.getByTestId('hours-month-chart')).toBeVisible();
  const before = await figure(page, 'all_time');
  const todayBefore = await figure(page, 'this_day');

  await logHours(page, '1.5', 'Evening intake');
  await expect.poll(() => figure(page, 'all_time')).toBe(before + 1.5);
  expect(await figure(page, 'this_day')).toBe(todayBefore + 1.5);

  await page.getByRole('tab', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Supervisor share link' }).click();
  await page.getByRole('dialog').getByRole('textbox').fill('Dr. Rivera');
  await page.getByRole('dialog').getByRole('button', { name: 'Create link' }).click();
  const link = page.getByTestId('share-link').filter({ hasText: 'Dr. Rivera' });
  await expect(link).toBeVisible();
  const url = await link.getByTestId('share-url').inputValue();
  // Built on the public web origin fixed at build time; this run's service listens elsewhere.
  const shared = new URL(url);
  expect(shared.pathname).toMatch(/^\/hours-share\/[A-Za-z0-9_-]{32}$/);

  const outsider = await browser.newContext({ baseURL });
  const supervisor = await outsider.newPage();
  await supervisor.goto(shared.pathname);
  await expect(supervisor.getByRole('heading', { name: 'Tess Nguyen' })).toBeVisible();
  await expect(supervisor.getByText('Dr. Rivera')).toBeVisible();
  await expect(supervisor.getByText('Evening intake')).toHaveCount(0);
  // The demo practicum sites, each with its own totals.
  await expect(supervisor.getByRole('region', { name: 'By site' }).getByTestId('share-site').first()).toContainText('hrs all time');

  await link.getByRole('button', { name: 'Revoke' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Revoke' }).click();
  await expect(link).toBeHidden();
  await supervisor.reload();
  await expect(supervisor.getByTestId('share-error')).toContainText('This share link has expired.');
  await outsider.close();
});

test('an entry saved offline on the phone survives a reload and syncs exactly once, even when the first answer is lost', async ({
  page,
  context,
}) => {
  await page.setViewportSize({ width: 390, height: 844 });
  await signIn(page, 'associate@demo.nuvo.test');
  await expect(page).toHaveURL(/\/a\/dashboard$/);
  await page.goto('/m/hours');
  await expect(page.getByTestId('hours-figure-all_time')).toBeVisible();
  const title = `Offline session ${Date.now()}`;

  await context.setOffline(true);
  await expect(page.getByTestId('offline-pill')).toBeVisible();
  await logHours(page, '0.75', title);
  await expect(page.getByTestId('outbox-pending')).toBeVisible();

  // Back online, but the service cannot be reached yet: the reload keeps the queued entry. The page
  // replays as soon as the browser says it is online, so the service is made unreachable first.
  await page.route('**/api/hours/entries', (route) =>
    route.request().method() === 'POST' ? route.abort('internetdisconnected') : route.continue(),
  );
  await context.setOffline(false);
  await page.reload();
  await expect(page.getByTestId('outbox-pending')).toBeVisible();

  // The service stores the entry but its answer never arrives.
  let deliveries = 0;
  let lostAnswers = 0;
  await page.unroute('**/api/hours/entries');
  await page.route('**/api/hours/entries', async (route) => {
    if (route.request().method() !== 'POST') return route.continue();
    deliveries += 1;
    expect(route.request().headers()['idempotency-key']).toBeTruthy();
    await route.fetch();
    await route.abort('connectionreset');
    lostAnswers += 1;
  });
  await page.evaluate(() => window.dispatchEvent(new Event('nuvo:app-resumed')));
  // Waits for the answer to be lost, not only sent: removing the route while it is still being
  // handled would let the answer through.
  await expect.poll(() => lostAnswers).toBe(1);
  expect(deliveries).toBe(1);
  await expect(page.getByTestId('outbox-pending')).toBeVisible();

  await page.unroute('**/api/hours/entries');
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await expect(page.getByTestId('outbox-pending')).toBeHidden();

  const entries = (await (await page.request.get('/api/hours/entries?limit=5000')).json()) as {
    entries: { title: string; source: string }[];
  };
  const saved = entries.entries.filter((entry) => entry.title === title);
  expect(saved).toHaveLength(1);
  expect(saved[0]?.source).toBe('offline_queue');
});

test('a trainee files hours under a practicum site, sees its total and the edit history, and finds trainings on their tab', async ({
  page,
}) => {
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  await page.goto('/t/hours');
  await expect(page.getByTestId('hours-figure-all_time')).toBeVisible();
  const site = `Harbor House ${Date.now().toString(36)}`;

  // A new site typed on the form is announced, then saved with the entry.
  await page.getByRole('button', { name: 'Log hours' }).click();
  let dialog = page.getByRole('dialog', { name: 'Log hours' });
  await dialog.getByTestId('entry-site').fill(site);
  await expect(dialog.getByText('will be saved as a new site for future entries.')).toBeVisible();
  await dialog.getByRole('textbox', { name: 'Hours' }).fill('2');
  await dialog.getByRole('textbox', { name: 'Title' }).fill('Family intake');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  const chip = page.getByTestId('hours-site-chip').filter({ hasText: site });
  await expect(chip).toContainText('· 2 h');

  // The same site in other letters is the same site.
  await page.getByRole('button', { name: 'Log hours' }).click();
  dialog = page.getByRole('dialog', { name: 'Log hours' });
  await dialog.getByTestId('entry-site').fill(site.toUpperCase());
  await expect(dialog.getByText('will be saved as a new site for future entries.')).toBeHidden();
  await dialog.getByRole('textbox', { name: 'Hours' }).fill('0.5');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await expect(chip).toContainText('· 2.5 h');
  await expect(page.getByTestId('hours-site-chip').filter({ hasText: site })).toHaveCount(1);

  // A target date a month out is behind every unmet goal the recent pace can project.
  await page.getByRole('tab', { name: 'Settings' }).click();
  const target = new Date(Date.now() + 30 * 86_400_000).toISOString().slice(0, 10);
  const panel = page.getByTestId('target-date');
  await panel.getByRole('textbox', { name: 'Target completion date' }).fill(target);
  await panel.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByTestId('hours-behind')).toContainText('Projected finish:');
  await page.getByRole('tab', { name: 'Progress' }).click();
  await expect(page.getByTestId('hours-pace').filter({ hasText: 'Behind your target date' }).first()).toBeVisible();

  await page.getByRole('tab', { name: 'Log' }).click();
  const entry = page.getByTestId('hours-entry').filter({ hasText: 'Family intake' });
  await expect(entry.getByTestId('entry-site-chip')).toHaveText(site);
  await entry.getByRole('button', { name: 'Edit' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit entry' });
  await dialog.getByRole('textbox', { name: 'Hours' }).fill('1.75');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await entry.getByRole('button', { name: 'History' }).click();
  await expect(entry.getByTestId('entry-history')).toContainText('Hours: 2 → 1.75');
  await expect(entry.getByTestId('entry-history')).toContainText('Tess Nguyen');

  // Deleted, the entry leaves the log but keeps its history under the deleted entries.
  await entry.getByRole('button', { name: 'Delete' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
  await expect(entry).toHaveCount(0);
  await page.getByRole('button', { name: 'Deleted entries' }).click();
  const gone = page.getByTestId('deleted-entry').filter({ hasText: 'Family intake' });
  await expect(gone).toContainText(site);
  await gone.getByRole('button', { name: 'History' }).click();
  await expect(gone.getByTestId('entry-history')).toContainText('Entry deleted');
  await expect(gone.getByTestId('entry-history')).toContainText('Hours: 2 → 1.75');

  await page.getByRole('tab', { name: 'Trainings' }).click();
  await expect(page.getByTestId('training-row').first()).toBeVisible();
  await expect(page.getByTestId('trainings-total')).toContainText('hrs of trainings and CEs');
  await page.getByRole('button', { name: 'Add training' }).click();
  await expect(page.getByRole('dialog', { name: 'Log hours' }).getByTestId('entry-category')).toHaveValue('Trainings & CEs');
});

// The voice log below needs a microphone, and a browser option can only be set for the whole file.
test.use(FAKE_MICROPHONE);

const voice = withSpeechService('Two hours of couples therapy yesterday');

voice.describe('voice log', () => {
  voice('a spoken sentence becomes a proposed entry the trainee confirms and saves as a voice entry', async ({ page, speech }) => {
    await signIn(page, 'trainee@demo.nuvo.test');
    await expect(page).toHaveURL(/\/t\/dashboard$/);
    await page.goto('/t/hours');
    await page.getByRole('button', { name: 'Voice log' }).click();
    const recorder = page.getByRole('dialog', { name: 'Voice log' });
    await recorder.getByRole('button', { name: 'Start recording' }).click();
    await expect(recorder.getByText(/Recording 0:0[1-9]/)).toBeVisible({ timeout: 10_000 });
    await recorder.getByRole('button', { name: 'Stop and review' }).click();

    // The proposal opens in the log form; nothing is saved before the trainee confirms.
    const form = page.getByRole('dialog', { name: 'Log hours' });
    await expect(form.getByRole('textbox', { name: 'Hours' })).toHaveValue('2', { timeout: 20_000 });
    await expect(form.getByRole('textbox', { name: 'Title' })).toHaveValue('Two hours of couples therapy yesterday');
    expect(speech.recordings.at(-1)?.type).toMatch(/^audio\/(webm|mp4)/);
    await form.getByRole('button', { name: 'Save' }).click();
    await expect(form).toBeHidden();

    const yesterday = await page.evaluate(() => {
      const day = new Date();
      day.setDate(day.getDate() - 1);
      return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
    });
    const { entries } = await callAsPage<{
      entries: { title: string; hours: number; source: string | null; entry_date: string; category_id: number }[];
    }>(page, '/api/hours/entries?limit=50');
    const saved = entries.find((entry) => entry.title === 'Two hours of couples therapy yesterday');
    expect(saved).toMatchObject({ hours: 2, source: 'voice', entry_date: yesterday });
    const { categories } = await callAsPage<{ categories: { id: number; bucket: string }[] }>(page, '/api/hours/profile');
    expect(categories.find((category) => category.id === saved?.category_id)?.bucket).toBe('relational');
  });
});
