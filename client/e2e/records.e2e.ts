import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { followUpPdf } from './documents';
import { callAsPage, signIn } from './support';

const CLIENT_PASSWORD = process.env.NUVO_DEV_DEMO_CLIENT_PASSWORD || 'nuvo-demo-client';
const SHOTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'screenshots', 'records');
/** A drawn signature as the pad hands it over: a small PNG. */
const DRAWN =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAICAYAAADwdn+XAAAAFElEQVR4nGNgYGD4TyEeNWDoGwAAyEh/gTr8tZIAAAAASUVORK5CYII=';

async function caseyChart(page: Page): Promise<number> {
  const found = await callAsPage<{ id: number; display_name: string }[]>(page, '/api/patients?search=casey');
  const chart = found.find((p) => p.display_name === 'Casey Client');
  expect(chart).toBeDefined();
  return chart!.id;
}

test('a flag, a release and a document go on the chart, and a consent signed from the portal shows as signed', async ({
  page,
  playwright,
  baseURL,
}) => {
  mkdirSync(SHOTS, { recursive: true });
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const id = await caseyChart(page);
  await page.goto(`/patients/${id}`);

  const flags = page.getByTestId('flags-panel');
  const label = `Prefers text ${Date.now() % 100000}`;
  await flags.getByRole('button', { name: 'Add flag' }).click();
  await flags.getByText('Custom', { exact: true }).click();
  await flags.getByRole('textbox', { name: 'Label' }).fill(label);
  await flags.getByRole('button', { name: 'Save flag' }).click();
  await expect(flags.getByTestId('flag-row').filter({ hasText: label })).toBeVisible();
  await expect(page.getByTestId('episodes-panel')).toBeVisible();
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: `${SHOTS}/overview-desktop.png`, fullPage: true });

  await page.getByRole('tab', { name: 'Documents' }).click();
  const contacts = page.getByTestId('contacts-panel');
  const contactName = `Dr. Rivera ${Date.now() % 100000}`;
  await contacts.getByRole('button', { name: 'Add contact' }).click();
  await contacts.getByRole('textbox', { name: 'Name' }).fill(contactName);
  await contacts.getByRole('button', { name: 'Save contact' }).click();
  const row = contacts.getByTestId('contact-row').filter({ hasText: contactName });
  await row.getByRole('combobox', { name: 'Release status' }).click();
  await page.getByRole('option', { name: 'Active' }).click();
  await row.getByRole('button', { name: 'Grant release' }).click();
  await expect(row.getByTestId('roi-status')).toHaveText('Active');

  const vault = page.getByTestId('document-vault');
  const docLabel = `Psychiatry follow-up ${Date.now() % 100000}`;
  await vault.getByRole('textbox', { name: 'Label (optional)' }).fill(docLabel);
  await vault
    .locator('input[type=file]')
    .first()
    .setInputFiles({ name: 'follow-up.pdf', mimeType: 'application/pdf', buffer: await followUpPdf() });
  const doc = vault.getByTestId('document-row').filter({ hasText: docLabel });
  await expect(doc).toBeVisible();
  await doc.getByRole('button', { name: 'Preview' }).click();
  const preview = page.getByTestId('document-preview');
  await expect(preview.locator('canvas').first()).toBeVisible();
  await page.keyboard.press('Escape');

  const signatures = page.getByTestId('signatures-panel');
  const title = `Group therapy consent ${Date.now() % 100000}`;
  await signatures.getByRole('textbox', { name: 'Title (optional)' }).fill(title);
  await signatures.getByRole('button', { name: 'Request signature' }).click();
  await page.getByRole('menuitem', { name: /Informed consent for treatment/ }).click();
  const request = signatures.getByTestId('signature-row').filter({ hasText: title });
  await expect(request.getByTestId('signature-status')).toHaveText('Sent');

  // A form signed here in person: once its one party has signed, it is completed and offers no signing.
  const forms = page.getByTestId('forms-panel');
  const formTitle = `Group agreement ${Date.now() % 100000}`;
  await forms.getByRole('button', { name: 'Build a form' }).click();
  await forms.getByRole('textbox', { name: 'Title' }).fill(formTitle);
  await forms.getByRole('textbox', { name: 'Question' }).first().fill('I will keep what others share private');
  await forms.getByRole('checkbox', { name: 'Send to client portal now' }).uncheck();
  await forms.getByRole('button', { name: 'Save form' }).click();
  const formRow = forms.getByTestId('form-row').filter({ hasText: formTitle });
  await formRow.getByRole('button', { name: 'Sign as client' }).click();
  const signDialog = page.getByRole('dialog');
  await signDialog.getByRole('textbox').fill('Casey Client');
  const box = (await signDialog.locator('canvas').boundingBox())!;
  await page.mouse.move(box.x + 20, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 120, box.y + 30, { steps: 8 });
  await page.mouse.move(box.x + 220, box.y + box.height - 30, { steps: 8 });
  await page.mouse.up();
  await signDialog.getByRole('button', { name: 'Sign', exact: true }).click();
  await expect(signDialog).toHaveCount(0);
  await expect(formRow).toContainText('Completed');
  await expect(formRow.getByRole('button', { name: /^Sign as/ })).toHaveCount(0);
  await expect(formRow.getByRole('button', { name: 'Delete' })).toHaveCount(0);

  // The client signs from the portal's own calls.
  const listed = await callAsPage<{ requests: { id: number; title: string }[] }>(page, `/api/signatures?patient_id=${id}`);
  const requestId = listed.requests.find((r) => r.title === title)!.id;
  const client = await playwright.request.newContext({ baseURL, extraHTTPHeaders: { origin: baseURL! } });
  expect((await client.post('/api/client-auth/login', { data: { email: 'client@demo.nuvo.test', password: CLIENT_PASSWORD } })).ok()).toBe(
    true,
  );
  expect((await client.get(`/api/client-portal/signatures/${requestId}`)).ok()).toBe(true);
  const signed = await client.post(`/api/client-portal/signatures/${requestId}/sign`, {
    data: { agree: true, signature_typed: 'Casey Client', signature_image: DRAWN },
  });
  expect(signed.ok(), await signed.text()).toBe(true);
  await client.dispose();

  await page.reload();
  await page.getByRole('tab', { name: 'Documents' }).click();
  await expect(signatures.getByTestId('signature-row').filter({ hasText: title }).getByTestId('signature-status')).toHaveText('Signed');
  await expect(signatures.getByTestId('signature-row').filter({ hasText: title }).getByRole('button', { name: 'Void' })).toHaveCount(0);
  await expect(vault.getByTestId('document-row').filter({ hasText: `${title} (signed)` })).toContainText('Signed');
  await expect(page.getByText('Loading…')).toHaveCount(0);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: `${SHOTS}/documents-desktop.png`, fullPage: true });

  // A client who has come of age while a parent still reads the portal: the access asks for review.
  // Through the page's session with a refresh: access tokens in this run live four seconds.
  const found = await callAsPage<{ id: number; display_name: string }[]>(page, '/api/patients?search=brennan');
  const theo = found.find((p) => p.display_name === 'Callum Brennan');
  expect(theo).toBeDefined();
  await page.goto(`/patients/${theo!.id}?tab=documents`);
  await expect(page.getByTestId('portal-access-review')).toContainText('now 18 or older');
  await page.getByTestId('linked-charts-panel').scrollIntoViewIfNeeded();
  await page.getByTestId('linked-charts-panel').screenshot({ path: `${SHOTS}/care-unit-review.png` });

  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(`/m/clients/${id}?tab=documents`);
  await expect(page.getByRole('tab', { name: 'Docs' })).toBeVisible();
  await expect(page.getByTestId('document-vault')).toBeVisible();
  await expect(page.getByText('Loading…')).toHaveCount(0);
  await page.screenshot({ path: `${SHOTS}/docs-phone.png`, fullPage: true });
});
