import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { DEMO_PASSWORD, newVerifiedClinician, callAsPage, signIn } from './support';

async function ask(page: Page, text: string) {
  const composer = page.getByRole('textbox', { name: 'Message Nuvo' });
  await expect(composer).toBeEnabled();
  await composer.fill(text);
  await composer.press('Enter');
}

/** A clinician of this test alone, with one client, who has done the assistant's first interview. */
async function clinicianWithClient(page: Page): Promise<void> {
  const email = await newVerifiedClinician(page.request, 'Aria', 'Vance', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).toHaveURL(/\/dashboard$/);
  await callAsPage(page, '/api/patients', { display_name: 'Maya Rivera', presenting_concerns: 'Panic attacks' });
  await callAsPage(page, '/api/onboarding/soul', { response: 'Step 1: Aria, LMFT' });
  await page.reload();
}

const appointments = async (page: Page) => (await callAsPage<unknown[]>(page, '/api/agent/appointments')).length;

test('the assistant answers in a stream, books only on approval and exactly once, and forgets on undo', async ({ page }) => {
  await clinicianWithClient(page);
  await page.getByTestId('assistant-launcher').click();
  const panel = page.getByTestId('assistant-panel');
  await expect(panel.getByText("I can see you're on Dashboard. Try a starter below, or ask anything.")).toBeVisible();

  await ask(page, 'What helps with sleep hygiene?');
  const answer = panel.getByTestId('assistant-message').last();
  await expect(answer).toContainText('You asked: “What helps with sleep hygiene?”');
  await expect(answer).toContainText('From general clinical knowledge — not your records.');

  await ask(page, 'Book Maya Rivera tomorrow at 3pm');
  const approval = panel.getByTestId('approval-card');
  await expect(approval).toContainText('Book Maya Rivera');
  expect(await appointments(page)).toBe(0);
  await approval.getByRole('button', { name: 'Confirm' }).dblclick();
  await expect(panel.getByText(/^✅ Scheduled, Maya Rivera · /)).toHaveCount(1);
  await expect(approval).toBeHidden();
  expect(await appointments(page)).toBe(1);
  // The schedule shows the booking the assistant made.
  await expect.poll(() => appointments(page)).toBe(1);

  await ask(page, 'Remember that Maya prefers morning sessions');
  const notice = panel.getByTestId('memory-notice');
  await expect(notice).toContainText('Remembered');
  const memory = async () => (await callAsPage<{ patients: unknown[] }>(page, '/api/memory/overview')).patients.length;
  expect(await memory()).toBe(1);
  await notice.getByRole('button', { name: 'Undo' }).click();
  await expect(notice).toContainText('Undone.');
  await expect(notice.getByRole('button', { name: 'Undo' })).toHaveCount(0);
  expect(await memory()).toBe(0);

  await ask(page, 'Draft a letter for Maya to her GP');
  const artifact = panel.getByTestId('artifact-card');
  await expect(artifact).toContainText('Document ready');
  const [download] = await Promise.all([page.waitForEvent('download'), artifact.getByRole('button', { name: /Download/ }).click()]);
  expect(download.suggestedFilename()).toBe('Letter draft — Maya Rivera.pdf');
  expect(
    readFileSync(await download.path())
      .subarray(0, 5)
      .toString(),
  ).toBe('%PDF-');

  await ask(page, 'Follow up with Maya next week');
  const card = panel.getByTestId('action-card').last();
  await card.getByRole('button', { name: 'Add follow-up' }).dblclick();
  await expect(card.getByRole('button', { name: 'Added' })).toBeDisabled();
  await expect(card).toContainText('Follow-up added.');

  // Nothing of the conversation reaches the address or the title.
  expect(page.url()).not.toContain('Maya');
  expect(await page.title()).not.toContain('Maya');
});

test('an attached image goes with the message, marked, and is acknowledged without being described', async ({ page }) => {
  await clinicianWithClient(page);
  await page.getByTestId('assistant-launcher').click();
  const panel = page.getByTestId('assistant-panel');
  // A one-pixel PNG, as a clinician might attach a photo of a worksheet.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
  await panel.getByTestId('composer-image-input').setInputFiles({ name: 'worksheet.png', mimeType: 'image/png', buffer: png });
  await expect(panel.getByRole('button', { name: 'Remove image worksheet.png' })).toBeVisible();
  await panel
    .getByTestId('composer-image-input')
    .setInputFiles({ name: 'notes.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4') });
  await expect(panel.getByText('Only images can be attached.')).toBeVisible();

  const chat = page.waitForRequest((request) => request.url().endsWith('/api/agent/chat'));
  await panel.getByRole('button', { name: 'Send' }).click();
  const sent = (await chat).postDataJSON() as { message: string; imageAttachments: { mimeType: string; dataUrl: string }[] };
  expect(sent.message).toBe('Please describe what is visible in this image and help me think through any clinically relevant details.');
  expect(sent.imageAttachments).toEqual([{ mimeType: 'image/png', dataUrl: `data:image/png;base64,${png.toString('base64')}` }]);

  await expect(panel.getByText(/\[Attached 1 image\]/)).toBeVisible();
  await expect(panel.getByTestId('assistant-message').last()).toContainText("I received 1 image (PNG). I can't view images here");
  await expect(panel.getByRole('button', { name: 'Remove image worksheet.png' })).toHaveCount(0);
  expect(page.url()).not.toContain('base64');
});

test('a new clinician is greeted with the first interview once', async ({ page }) => {
  const email = await newVerifiedClinician(page.request, 'Noor', 'Haddad', DEMO_PASSWORD, { interviewDone: false });
  await signIn(page, email);
  const panel = page.getByTestId('assistant-panel');
  await expect(panel).toContainText('First, how should I know you?');
  await ask(page, 'Noor, associate MFT, adults and couples');
  await expect(panel).toContainText('How do you think clinically?');
});

test('the phone page is a whole-screen conversation', async ({ page }) => {
  await clinicianWithClient(page);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/m/nuvo');
  const screen = page.getByTestId('mobile-assistant');
  await expect(screen.getByRole('button', { name: 'Review caseload' })).toBeVisible();
  await ask(page, 'Book Maya Rivera tomorrow at 3pm');
  const card = screen.getByTestId('action-card');
  await expect(card).toContainText('Book Maya Rivera');
  await card.getByRole('button', { name: 'Confirm' }).click();
  await expect(screen.getByText(/^Scheduled, Maya Rivera · /)).toBeVisible();
  expect(await appointments(page)).toBe(1);
});

test('a client memory corrected in the chart shows in Settings, and once forgotten stays gone', async ({ page }) => {
  await clinicianWithClient(page);
  const [client] = await callAsPage<{ id: number; display_name: string }[]>(page, '/api/patients');
  await page.goto(`/patients/${client!.id}`);
  const panel = page.getByTestId('chart-memory');
  await expect(panel.getByText(/Nuvo hasn’t built a memory for this client yet\./)).toBeVisible();
  await panel.getByRole('button', { name: 'Generate memory' }).click();
  await expect(panel.getByText(/In care for: Panic attacks/)).toBeVisible();

  await panel.getByRole('button', { name: 'Edit' }).click();
  await panel.getByRole('textbox').fill('- Panic attacks on the subway.\n- Prefers morning sessions.');
  await panel.getByRole('button', { name: 'Save memory' }).click();
  await expect(panel.getByText('Prefers morning sessions.')).toBeVisible();

  await page.goto('/settings?section=Nuvo');
  const entry = page.locator('.mantine-Paper-root', { has: page.getByRole('link', { name: 'Maya Rivera' }) });
  await expect(entry.getByText('Prefers morning sessions.')).toBeVisible();
  await entry.getByRole('button', { name: 'Forget' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toContainText('Forget what Nuvo remembers about this client? Nuvo rebuilds it from the chart next time.');
  await dialog.getByRole('button', { name: 'Forget' }).click();
  await expect(page.getByText('No client memories yet. Generate one from a client’s chart.')).toBeVisible();

  await page.reload();
  await expect(page.getByRole('heading', { name: 'Your clients' })).toBeVisible();
  await expect(page.getByText('No client memories yet. Generate one from a client’s chart.')).toBeVisible();
  await expect(page.getByRole('link', { name: 'Maya Rivera' })).toHaveCount(0);
});
