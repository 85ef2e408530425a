import { expect, test, type Page } from '@playwright/test';
import { DEMO_PASSWORD, newVerifiedClinician, signIn } from './support';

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
