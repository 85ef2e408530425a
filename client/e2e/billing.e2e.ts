import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;
const CLIENT_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** A tall window rather than a full-page capture, which repeats the fixed navigation down the image. */
/** A PDF's first page drawn by pdf.js on a blank page (the browser's own viewer is not there headless). */
async function shootPdf(page: Page, bytes: Buffer, name: string) {
  if (!SHOTS) return;
  const pdfjs = path.join(CLIENT_DIR, 'node_modules', 'pdfjs-dist', 'build');
  const view = await page.context().newPage();
  await view.setViewportSize({ width: 1000, height: 1300 });
  await view.goto('about:blank');
  await view.addScriptTag({
    type: 'module',
    content: readFileSync(path.join(pdfjs, 'pdf.min.mjs'), 'utf8') + '\nwindow.pdfjsLib = globalThis.pdfjsLib;',
  });
  await view.evaluate(
    async ({ data, worker }) => {
      const lib = (globalThis as unknown as { pdfjsLib: typeof import('pdfjs-dist') }).pdfjsLib;
      lib.GlobalWorkerOptions.workerSrc = URL.createObjectURL(new Blob([worker], { type: 'text/javascript' }));
      const doc = await lib.getDocument({ data: Uint8Array.from(atob(data), (c) => c.charCodeAt(0)) }).promise;
      const first = await doc.getPage(1);
      const viewport = first.getViewport({ scale: 1.6 });
      const canvas = document.createElement('canvas');
      canvas.width = viewport.width;
      canvas.height = viewport.height;
      canvas.style.border = '1px solid #ccc';
      document.body.style.margin = '0';
      document.body.appendChild(canvas);
      await first.render({ canvas, canvasContext: canvas.getContext('2d')!, viewport }).promise;
    },
    { data: bytes.toString('base64'), worker: readFileSync(path.join(pdfjs, 'pdf.worker.min.mjs'), 'utf8') },
  );
  await view.locator('canvas').screenshot({ path: `${SHOTS}/${name}.png` });
  await view.close();
}

async function shoot(page: Page, name: string, height = 2600) {
  if (!SHOTS) return;
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1440, height });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
  if (size) await page.setViewportSize(size);
}

test('a signed note is billed, approved, paid on the checkout page, and its superbill downloads', async ({ page }) => {
  // The longest walk of the suite (note, request, checkout on another page, PDF): on two busy cores
  // it ran past the default 45 s once while every step was still passing.
  test.setTimeout(90_000);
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
  await expect(page).toHaveURL(/\/api\/public\/checkout\/cs_/);
  await expect(page.getByTestId('amount')).toHaveText('$175.00');
  await page.getByRole('button', { name: /^Pay / }).click();
  await expect(page.getByText('Payment received')).toBeVisible();

  await page.goto(`/billing?client=${patientId}`);
  await expect(page.getByTestId('invoice-row').filter({ hasText: name }).getByTestId('invoice-status')).toHaveText('Paid');

  const superbills = page.getByRole('tabpanel', { name: 'Superbills' });
  // Listening before the click: a quick PDF would otherwise be out before the walk listens.
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    superbills.getByRole('button', { name: 'Generate superbill' }).click(),
  ]);
  expect(download.suggestedFilename()).toMatch(/^SB-\d{4}\.pdf$/);
  const bytes = readFileSync(await download.path());
  expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
  await expect(page.getByTestId('billing-notice')).toContainText('(1 sessions)');
  await expect(page.getByTestId('superbill-row').filter({ hasText: name })).toContainText('F41.1');
  await shootPdf(page, bytes, 'superbill-pdf');
});

test('a claim is checked, submitted, and its remittance posted with the client’s share billed', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const origin = new URL(page.url()).origin;
  const name = `Avery Quist ${Date.now()}`;
  const created = await page.request.post('/api/patients', {
    headers: { origin },
    data: { display_name: name, date_of_birth: '1988-04-12', icd10_codes: 'F43.23' },
  });
  const patientId = ((await created.json()) as { id: number }).id;

  await page.goto('/claims');
  await page.getByRole('combobox', { name: 'Client' }).fill(name);
  await page.getByRole('option', { name }).click();
  await page.getByLabel('Date').fill('2026-03-02');
  await page.getByLabel('Charge ($)').fill('175');
  await page.getByRole('button', { name: 'Create claim' }).click();
  await expect(page.getByTestId('claims-notice')).toHaveText('Draft claim created.');
  const card = page.getByTestId('claim-row').filter({ hasText: name });
  await expect(card.getByTestId('claim-checklist')).toContainText('Add the member ID to the client chart.');
  await expect(card.getByRole('button', { name: 'Submit anyway' })).toBeVisible();

  // The chart gets its coverage; the checklist passes and the claim goes out. (Short-lived sessions here: refresh first.)
  await page.request.post('/api/auth/refresh', { headers: { origin } });
  const saved = await page.request.put(`/api/patients/${patientId}`, {
    headers: { origin },
    data: { insurance_payer_name: 'Sunpath Health Plan', insurance_payer_id: 'SUNP1', insurance_member_id: 'SP7710442' },
  });
  expect(saved.ok(), await saved.text()).toBe(true);
  await card.getByRole('button', { name: 'Delete' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
  await expect(card).toHaveCount(0);
  // The client stays chosen in the form.
  await page.getByLabel('Date').fill('2026-03-02');
  await page.getByLabel('Charge ($)').fill('175');
  await page.getByRole('button', { name: 'Create claim' }).click();
  await expect(card.getByText('Ready to submit — all required fields look good.')).toBeVisible();
  await card.getByRole('button', { name: 'Submit', exact: true }).click();
  await expect(page.getByTestId('claims-notice')).toHaveText('Claim submitted to the clearinghouse.');
  await expect(card.getByTestId('claim-status')).toHaveText('Accepted');

  await card.getByRole('button', { name: 'Refresh status' }).click();
  await expect(card.getByTestId('claim-status')).toHaveText('Paid');
  const remittance = card.getByTestId('claim-remittance');
  await expect(remittance).toContainText('$118.75');
  await expect(remittance).toContainText('$30.00');
  await expect(remittance).toContainText('Patient balance was added to Billing and the client portal.');
  await card.scrollIntoViewIfNeeded();
  if (SHOTS) await card.screenshot({ path: `${SHOTS}/claim-timeline.png` });
});

test('an expense added with the network down is sent once it returns, without a second click', async ({ page, context }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/finances');
  await expect(page.getByText('Collected this month')).toBeVisible();
  await expect(page.getByTestId('goal-bar')).toBeVisible();
  await shoot(page, 'finances-page', 1500);

  const description = `Parking at county clinic ${Date.now()}`;
  await context.setOffline(true);
  await page.getByLabel('Amount ($)').fill('14.50');
  await page.getByLabel('Description').fill(description);
  await page.getByRole('button', { name: 'Add expense' }).click();
  await expect(page.getByText('Saved offline — will sync when you reconnect.')).toBeVisible();
  await expect(page.getByText('Offline · saved locally')).toBeVisible();
  await context.setOffline(false);
  await expect(page.getByRole('row').filter({ hasText: description })).toContainText('$14.50');
  await expect(page.getByText('1 waiting to sync')).toHaveCount(0);
});
