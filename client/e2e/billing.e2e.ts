import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;

/** A tall window rather than a full-page capture, which repeats the fixed navigation down the image. */
async function shoot(page: Page, name: string, height = 2600) {
  if (!SHOTS) return;
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1440, height });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
  if (size) await page.setViewportSize(size);
}

test('a signed note is billed, approved, paid on the checkout page, and its superbill downloads', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const origin = new URL(page.url()).origin;
  const name = `Rowan Ellery ${Date.now()}`;
  const created = await page.request.post('/api/patients', {
    headers: { origin },
    data: { display_name: name, age: 34, icd10_codes: 'F41.1' },
  });
  expect(created.ok(), await created.text()).toBe(true);
  const patientId = ((await created.json()) as { id: number }).id;
  const note = await page.request.post(`/api/patients/${patientId}/sessions`, {
    headers: { origin },
    data: {
      session_date: new Date().toISOString().substring(0, 10),
      note_format: 'SOAP',
      subjective: 'Client reports fewer panic episodes this week.',
      cpt_code: '90837',
      duration_minutes: 55,
      signed_at: new Date().toISOString(),
    },
  });
  expect(note.ok(), await note.text()).toBe(true);
  const sessionId = ((await note.json()) as { id: number }).id;

  await page.goto(`/billing?client=${patientId}&session=${sessionId}`);
  await expect(page.getByTestId('connect-badge')).toHaveText('Ready');
  await expect(page.getByTestId('from-note')).toBeVisible();
  await page.getByRole('button', { name: 'Create payment request' }).click();
  await expect(page.getByTestId('billing-notice')).toContainText(/Payment request INV-\d+ created\./);
  const row = page.getByTestId('invoice-row').filter({ hasText: name });
  await expect(row).toContainText('$175.00');
  await expect(row.getByTestId('invoice-status')).toHaveText('Needs review');
  await shoot(page, 'billing-page');

  await row.getByRole('button', { name: 'Approve & send' }).click();
  await expect(page.getByTestId('billing-notice')).toContainText('Bill approved');
  await expect(row.getByTestId('invoice-status')).toHaveText('Open');

  await row.getByRole('button', { name: 'Pay link' }).click();
  await expect(page).toHaveURL(/\/api\/standins\/payments\/checkout\/cs_/);
  await expect(page.getByTestId('amount')).toHaveText('$175.00');
  await page.getByRole('button', { name: /^Pay / }).click();
  await expect(page.getByText('Payment received')).toBeVisible();

  await page.goto(`/billing?client=${patientId}`);
  await expect(page.getByTestId('invoice-row').filter({ hasText: name }).getByTestId('invoice-status')).toHaveText('Paid');

  const superbills = page.getByRole('tabpanel', { name: 'Superbills' });
  await superbills.getByRole('button', { name: 'Generate superbill' }).click();
  const download = await page.waitForEvent('download');
  expect(download.suggestedFilename()).toMatch(/^SB-\d{4}\.pdf$/);
  const bytes = readFileSync(await download.path());
  expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
  await expect(page.getByTestId('billing-notice')).toContainText('(1 sessions)');
  await expect(page.getByTestId('superbill-row').filter({ hasText: name })).toContainText('F41.1');
});
