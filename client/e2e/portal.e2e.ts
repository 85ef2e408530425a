import { expect, test } from '@playwright/test';
import { signIn } from './support';

const CLIENT_PASSWORD = process.env.NUVO_DEV_DEMO_CLIENT_PASSWORD || 'nuvo-demo-client';
const SHOTS = process.env.NUVO_SHOTS_DIR;

test('the demo client answers the waiting check-in from home, and the clinician sees the score', async ({ page }) => {
  await page.goto('/client/login');
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('client@demo.nuvo.test');
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(CLIENT_PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(page).toHaveURL(/\/client\/home$/);

  const card = page.getByTestId('home-checkin-card');
  await expect(card).toContainText('PHQ-9');
  // On a phone the card's button still reads in full.
  const viewport = page.viewportSize()!;
  await page.setViewportSize({ width: 390, height: 844 });
  const start = card.getByRole('link', { name: 'Start check-in' });
  // The card lays itself out again for the narrow window a moment after the resize: asked until it has.
  await expect
    .poll(() => start.evaluate((el) => [el, ...el.querySelectorAll('span')].every((e) => e.scrollWidth <= e.clientWidth)))
    .toBe(true);
  await page.setViewportSize(viewport);
  await card.getByRole('link', { name: 'Start check-in' }).click();
  await expect(page).toHaveURL(/\/client\/assessments\?token=\d+$/);

  const items = page.getByTestId('instrument-item');
  await expect(items).toHaveCount(9);
  const submit = page.getByRole('button', { name: 'Submit' });
  await expect(submit).toBeDisabled();
  for (let i = 0; i < 8; i += 1) await items.nth(i).getByRole('radio', { name: 'Nearly every day', exact: true }).check();
  await expect(submit).toBeDisabled();
  await items.nth(8).getByRole('radio', { name: 'Not at all', exact: true }).check();
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/form.png`, fullPage: true });
  await submit.click();

  const result = page.getByTestId('checkin-result');
  await expect(result).toContainText('Score: 24');
  await expect(page).toHaveURL(/\/client\/assessments$/);
  await expect(page.getByTestId('open-checkin')).toHaveCount(0);
  await expect(page.getByTestId('past-checkin').first()).toContainText('24');
  await expect(page.getByTestId('instrument-trend').filter({ hasText: 'PHQ-9' })).toContainText('up 8 points since you started');
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/list.png`, fullPage: true });

  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const found = await page.request.get('/api/patients?search=casey', { headers: { origin: new URL(page.url()).origin } });
  expect(found.ok(), await found.text()).toBe(true);
  const chart = ((await found.json()) as { id: number; display_name: string }[]).find((p) => p.display_name === 'Casey Client');
  expect(chart).toBeDefined();
  await page.goto(`/patients/${chart?.id}`);
  await expect(page.getByTestId('outcome-panel')).toContainText('24');
});
