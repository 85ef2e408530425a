import { expect, test } from '@playwright/test';
import { callAsPage, signIn, uniqueEmail } from './support';

const CLIENT_PASSWORD = process.env.NUVO_DEV_DEMO_CLIENT_PASSWORD || 'nuvo-demo-client';
const SHOTS = process.env.NUVO_SHOTS_DIR;
/** Where the phone-sized portal screenshots go when set (docs/screenshots/portal). */
const SHOTS_DIR = process.env.NUVO_PORTAL_SHOTS;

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

/** A two-page consent form, made here so the walk needs no file of its own. */
async function consentPdf(): Promise<Buffer> {
  const { PDFDocument, StandardFonts } = await import('pdf-lib');
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  page.drawText('Consent for treatment', { x: 72, y: 720, size: 20, font });
  page.drawText('Client name:', { x: 72, y: 640, size: 12, font });
  page.drawText('Client signature:', { x: 72, y: 560, size: 12, font });
  return Buffer.from(await doc.save());
}

test('a clinician invites a client, who uses the portal on a phone; the clinician sees each step; a prospect finds the clinician and books', async ({
  page,
  browser,
}) => {
  test.setTimeout(180_000);
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  const email = uniqueEmail('jordan');
  const patient = await callAsPage<{ id: number }>(page, '/api/patients', {
    first_name: 'Jordan',
    last_name: 'Reyes',
    display_name: 'Jordan Reyes',
    email,
  });
  const invite = await callAsPage<{ invite: { code: string }; link_token: string }>(page, '/api/client-invites', {
    patient_id: patient.id,
  });
  expect(invite.invite.code).toMatch(/^NUVO-[A-Z0-9]{4}-[A-Z0-9]{4}$/);
  await callAsPage(page, '/api/assessments/links', { patient_id: patient.id, template_type: 'phq-9', send_now: false });
  const start = new Date(Date.now() + 6 * 86_400_000);
  start.setUTCHours(17, 0, 0, 0);
  await callAsPage(page, '/api/agent/appointments', {
    patientId: patient.id,
    scheduledStart: start.toISOString(),
    durationMinutes: 50,
    appointmentType: 'session',
    force: true,
  });

  // The clinician builds a PDF form with a name and a signature field and sends it to Jordan.
  await page.goto('/pdf-forms');
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload a PDF' }).click();
  await (await chooser).setFiles({ name: 'Consent for treatment.pdf', mimeType: 'application/pdf', buffer: await consentPdf() });
  const sheet = page.getByTestId('pdf-page').first();
  await expect(sheet).toBeVisible();
  const box = (await sheet.boundingBox())!;
  await sheet.click({ position: { x: box.width * 0.3, y: box.height * 0.175 } });
  await page.getByText('+ Signature').click();
  await sheet.click({ position: { x: box.width * 0.3, y: box.height * 0.28 } });
  await page.getByRole('textbox', { name: 'Field label' }).first().fill('Client name');
  await page.getByRole('combobox', { name: 'Client' }).fill('Jordan');
  await page.getByRole('option', { name: 'Jordan Reyes' }).click();
  await page.getByRole('button', { name: 'Send to client to fill' }).click();
  await expect(page.getByRole('button', { name: 'Sent to client ✓ (tap to unsend)' })).toBeVisible();

  // Jordan accepts the invite on a phone.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const client = await phone.newPage();
  await client.goto(`/client/accept-invite?token=${encodeURIComponent(invite.link_token)}`);
  await expect(client.getByRole('textbox', { name: 'Invite code' })).toHaveCount(0);
  await client.getByRole('textbox', { name: 'Name you use' }).fill('Jordan');
  await client.getByRole('textbox', { name: 'Password' }).fill('jordan-portal-pass');
  await client.getByRole('button', { name: 'Open my portal' }).click();
  await expect(client).toHaveURL(/\/client\/home$/);
  await expect(client.getByText('Good', { exact: false }).first()).toBeVisible();
  await expect(client.getByTestId('get-help')).toBeVisible();
  if (SHOTS_DIR) await client.screenshot({ path: `${SHOTS_DIR}/home.png`, fullPage: true });

  // The check-in.
  await client.getByTestId('home-checkin-card').getByRole('link', { name: 'Start check-in' }).click();
  const items = client.getByTestId('instrument-item');
  await expect(items).toHaveCount(9);
  for (let i = 0; i < 9; i += 1) await items.nth(i).getByRole('radio', { name: 'Several days', exact: true }).check();
  await client.getByRole('button', { name: 'Submit' }).click();
  await expect(client.getByTestId('checkin-result')).toContainText('Score: 9');

  // A message with an attachment.
  await client.goto('/client/messages');
  await client.getByRole('textbox', { name: 'Your message' }).fill('Here is my insurance card. <b>not bold</b>');
  const attach = client.waitForEvent('filechooser');
  await client.getByRole('button', { name: 'Attach a file' }).click();
  await (await attach).setFiles({ name: 'insurance-card.pdf', mimeType: 'application/pdf', buffer: await consentPdf() });
  await client.getByRole('button', { name: 'Send' }).click();
  await expect(client.getByTestId('portal-message').last()).toContainText('insurance-card.pdf');
  if (SHOTS_DIR) await client.screenshot({ path: `${SHOTS_DIR}/messages.png`, fullPage: true });

  // A reschedule request.
  await client.goto('/client/appointments');
  await client.getByRole('button', { name: 'Request cancel or reschedule' }).click();
  await expect(client.getByTestId('request-status')).toHaveText('Request pending');

  // The PDF form, filled and signed.
  await client.goto('/client/documents');
  await client.getByTestId('portal-pdf-form').getByRole('link', { name: 'Fill out' }).click();
  const fill = client.getByTestId('pdf-form-fill');
  await fill.getByRole('textbox', { name: 'Client name' }).fill('Jordan Reyes');
  const pad = fill.locator('canvas');
  const padBox = (await pad.boundingBox())!;
  await client.mouse.move(padBox.x + 20, padBox.y + padBox.height * 0.6);
  await client.mouse.down();
  for (const [dx, dy] of [
    [60, -30],
    [110, 20],
    [170, -25],
    [230, 15],
  ] as const) {
    await client.mouse.move(padBox.x + dx, padBox.y + padBox.height * 0.5 + dy, { steps: 6 });
  }
  await client.mouse.up();
  if (SHOTS_DIR) await client.screenshot({ path: `${SHOTS_DIR}/signed-form.png`, fullPage: true });
  await fill.getByRole('button', { name: 'Sign and submit' }).click();
  await expect(client.getByTestId('portal-document').filter({ hasText: 'Consent for treatment (signed).pdf' })).toBeVisible();
  await phone.close();

  // The clinician sees each step on their side.
  await page.goto(`/client/preview/${patient.id}`);
  await expect(page.getByTestId('preview-messages')).toContainText('Here is my insurance card. <b>not bold</b>');
  await expect(page.getByTestId('preview-messages')).toContainText('insurance-card.pdf');
  await expect(page.getByTestId('preview-requests')).toContainText('Cancel or reschedule');
  await expect(page.getByTestId('preview-documents')).toContainText('Consent for treatment (signed).pdf');
  await expect(page.getByTestId('preview-checkins')).toContainText('PHQ-9 · 9');
  await page.goto('/pdf-forms');
  await expect(page.getByTestId('pdf-form-row').first()).toContainText('Client submitted');

  // A prospective client finds the clinician and sends a care request from a phone.
  const visitor = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const prospect = await visitor.newPage();
  await prospect.goto('/find-therapist');
  await prospect.getByRole('textbox', { name: 'What would you like help with?' }).fill('anxiety');
  const card = prospect.getByTestId('directory-card').filter({ hasText: 'Lena Ortiz' });
  await card.getByRole('link', { name: 'Request an appointment' }).click();
  await expect(prospect).toHaveURL(/\/book\/lena-ortiz$/);
  const prospectName = `Morgan ${Date.now()}`;
  await prospect.getByRole('textbox', { name: /Your name/ }).fill(prospectName);
  await prospect.getByRole('textbox', { name: 'Email' }).fill(uniqueEmail('morgan'));
  if (SHOTS_DIR) await prospect.screenshot({ path: `${SHOTS_DIR}/booking.png`, fullPage: true });
  await prospect.getByRole('button', { name: 'Next' }).click();
  await prospect.getByRole('textbox', { name: /what would you like help with/ }).fill('Panic attacks at work since spring.');
  for (let i = 0; i < 4; i += 1) await prospect.getByRole('button', { name: 'Next' }).click();
  await prospect.getByRole('checkbox', { name: /screened with AI assistance/ }).check();
  await prospect.getByRole('button', { name: 'Send request' }).click();
  await expect(prospect.getByTestId('booking-sent')).toContainText('Request sent');
  await visitor.close();
  const queue = await callAsPage<{ inquiries: { name: string; message: string }[] }>(page, '/api/front-desk/inquiries?status=new');
  expect(queue.inquiries.find((i) => i.name === prospectName)?.message).toContain('Panic attacks at work');
});
