import { expect, test, type Page } from '@playwright/test';
import { DEMO_PASSWORD, newVerifiedClinician, signIn, signOut } from './support';

/** A browser names its page's origin on every write; the service refuses cookie writes without one. */
const headers = { origin: `http://127.0.0.1:${process.env.NUVO_E2E_PORT}` };

async function pick(page: Page, label: string, option: string) {
  await page.getByRole('combobox', { name: label }).click();
  await page.getByRole('option', { name: option }).click();
}

test('session defaults chosen in settings are where a new note starts', async ({ page }) => {
  const email = await newVerifiedClinician(page.request, 'Noor', 'Haddad', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/settings?section=Defaults');
  await pick(page, 'Default note format', 'BIRP');
  await pick(page, 'Default session duration', '75 minutes');
  await page.getByRole('button', { name: 'Save defaults' }).click();
  await expect(page.getByText('Saved. New appointments, notes, and invoices will start from these.')).toBeVisible();

  const created = await page.request.post('/api/patients', { headers, data: { display_name: 'Tomas Reyes', age: 29 } });
  expect(created.ok(), await created.text()).toBe(true);
  const chart = ((await created.json()) as { id: number }).id;
  await page.goto(`/patients/${chart}/sessions/new`);
  await expect(page.getByTestId('format-switch').locator('input[value="BIRP"]')).toBeChecked();
  await expect(page.getByRole('combobox', { name: 'Duration' })).toHaveValue('75 min');
});

test('outreach drafts wait for approval, and a demo client opens in the chart', async ({ page, request }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/settings?section=Nuvo');

  // A rule switch holds after a reload; it is put back so the shared account ends as it began.
  // The switch's own input is drawn invisible, so a forced click at its place can land on the
  // sticky header instead; the click goes to the input itself.
  const stalled = page.getByRole('switch', { name: 'Stalled Case Alerts' });
  await expect(stalled).not.toBeChecked();
  await stalled.dispatchEvent('click');
  await expect(stalled).toBeChecked();
  await page.reload();
  await expect(page.getByRole('switch', { name: 'Stalled Case Alerts' })).toBeChecked();
  await page.getByRole('switch', { name: 'Stalled Case Alerts' }).dispatchEvent('click');
  await expect(page.getByRole('switch', { name: 'Stalled Case Alerts' })).not.toBeChecked();

  const recentButton = page.getByRole('button', { name: /Recent outreach activity \(\d+\)/ });
  const before = Number(/\((\d+)\)/.exec((await recentButton.textContent()) ?? '')?.[1]);
  const draft = page.getByTestId('outreach-draft').first();
  const client = (await draft.locator('p').first().textContent())!.trim();
  await draft.getByRole('button', { name: 'Approve' }).click();
  await expect(page.getByRole('button', { name: `Recent outreach activity (${before + 1})` })).toBeVisible();
  await page.getByRole('button', { name: `Recent outreach activity (${before + 1})` }).click();
  await expect(page.getByTestId('recent-outreach').getByText(client).first()).toBeVisible();

  await signOut(page);
  // A request context of its own, so making the account leaves the page's cookies alone.
  const email = await newVerifiedClinician(request, 'Ines', 'Moreau', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/settings?section=Nuvo');
  await page.getByRole('button', { name: 'Generate Demo Patient' }).click();
  const added = page.getByText(/was added to your clients\.$/);
  await expect(added).toBeVisible();
  const name = ((await added.textContent()) ?? '').replace(' was added to your clients.', '');
  await page.getByRole('link', { name: 'View in Patients' }).click();
  await expect(page).toHaveURL(/\/patients\/\d+$/);
  await expect(page.getByRole('heading', { name, exact: false }).first()).toBeVisible();
});
