import { expect, test, type Page } from '@playwright/test';
import { signIn } from './support';

/** Moves inside the app as a link would: the page is not loaded again, so only the app's own refresh can update it. */
async function goInApp(page: Page, path: string) {
  await page.evaluate((to) => {
    window.history.pushState({}, '', to);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

test('an item-9 PHQ-9 shows the same current risk on the chart, the caseload risk tab and the acuity board, without a reload', async ({
  page,
}) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const name = `Quinn Harlow ${Date.now()}`;
  const created = await page.request.post('/api/patients', {
    headers: { origin: new URL(page.url()).origin },
    data: { display_name: name, age: 29 },
  });
  expect(created.ok(), await created.text()).toBe(true);
  const id = ((await created.json()) as { id: number }).id;

  await page.goto(`/patients/${id}`);
  const chip = page.getByTestId('chart-chips').getByTestId('current-risk');
  // Nothing on file: unknown, never a safe level.
  await expect(chip).toHaveAttribute('data-level', 'unknown');
  await expect(chip).toContainText('Not assessed');
  await page.evaluate(() => Object.assign(window, { sameDocument: true }));

  const panel = page.getByTestId('outcome-panel');
  await panel.getByRole('button', { name: '+ Administer Assessment' }).click();
  const dialog = page.getByRole('dialog', { name: 'Administer Assessment' });
  const items = dialog.getByTestId('instrument-item');
  await expect(items).toHaveCount(9);
  for (let i = 0; i < 8; i += 1) await items.nth(i).getByRole('radio', { name: 'Several days', exact: true }).check();
  await items.nth(8).getByRole('radio', { name: 'Nearly every day', exact: true }).check();
  await dialog.getByRole('button', { name: 'Submit' }).click();
  await expect(dialog.getByText('Risk flag detected', { exact: false })).toBeVisible();
  await dialog.getByRole('button', { name: 'Done' }).click();

  await expect(chip).toHaveAttribute('data-level', 'high');
  await expect(chip).toContainText('High');

  await goInApp(page, '/outcomes?tab=caseload');
  const row = page.getByTestId('caseload-row').filter({ hasText: name });
  await expect(row.getByTestId('current-risk')).toHaveAttribute('data-level', 'high');
  await expect(row.getByTestId('current-risk')).toHaveText('High');

  await goInApp(page, '/acuity');
  const item = page.getByTestId('acuity-item').filter({ hasText: name });
  await expect(item.getByTestId('current-risk')).toHaveAttribute('data-level', 'high');
  await expect(item.getByTestId('current-risk')).toHaveText('High');
  await expect(item).toContainText('PHQ-9 item 9');

  // The same document all along: no reload brought these answers.
  expect(await page.evaluate(() => (window as unknown as { sameDocument?: boolean }).sameDocument)).toBe(true);
});
