import { expect, test, type Locator, type Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import { signIn } from './support';

const CLINICIAN = 'licensed@demo.nuvo.test';

async function openChart(page: Page, id: number | 'new'): Promise<Locator> {
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  if (id === 'new') {
    const created = await page.request.post('/api/patients', {
      headers: { origin: new URL(page.url()).origin },
      data: { display_name: 'Nora Quinn', age: 41 },
    });
    expect(created.ok(), await created.text()).toBe(true);
    id = ((await created.json()) as { id: number }).id;
  }
  await page.goto(`/patients/${id}`);
  const panel = page.getByTestId('outcome-panel');
  await expect(panel).toBeVisible();
  return panel;
}

/** Answers every item with the option named, and item `special` (from 0) with another. */
async function answerAll(scope: Locator, option: string, special?: { index: number; option: string }): Promise<void> {
  const items = scope.getByTestId('instrument-item');
  const count = await items.count();
  for (let i = 0; i < count; i += 1) {
    const name = special && special.index === i ? special.option : option;
    await items.nth(i).getByRole('radio', { name, exact: true }).check();
  }
}

test('administer a PHQ-9 in the chart: live band, risk alert on item 9, panel updated', async ({ page }) => {
  // A new client without measures: the panel starts empty.
  const panel = await openChart(page, 'new');
  await panel.getByRole('button', { name: '+ Administer Assessment' }).click();
  const dialog = page.getByRole('dialog', { name: 'Administer Assessment' });
  await expect(dialog.getByTestId('instrument-item')).toHaveCount(9);
  await dialog.getByTestId('instrument-item').first().getByRole('radio', { name: 'Nearly every day' }).check();
  await expect(dialog.getByTestId('running-score')).toContainText('1/9 answered');
  await expect(dialog.getByTestId('running-score')).toContainText('· so far');
  await answerAll(dialog, 'Several days', { index: 8, option: 'Several days' });
  await expect(dialog.getByTestId('running-score')).toContainText('Score: 9');
  await expect(dialog.getByTestId('running-score')).toContainText('Mild');
  await dialog.getByRole('button', { name: 'Submit' }).click();
  await expect(dialog.getByText('Assessment saved')).toBeVisible();
  await expect(dialog.getByText('Risk flag detected', { exact: false })).toBeVisible();
  await dialog.getByRole('button', { name: 'Done' }).click();
  await expect(panel.getByTestId('score-card-phq9')).toContainText('Mild');
});

test('send a link, answer it signed out with crisis resources, see it in the chart; a revoked link is refused', async ({
  page,
  browser,
}) => {
  const panel = await openChart(page, 2);
  await panel.getByRole('button', { name: 'Link', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Send assessment link' });
  await dialog.getByRole('button', { name: 'Send', exact: true }).click();
  const url = await dialog.getByRole('textbox', { name: 'Link' }).inputValue();
  expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/assess\/[\w-]+$/);

  const outsider = await browser.newContext();
  const client = await outsider.newPage();
  await client.goto(url);
  await expect(client.getByText('A quick check-in from your clinician')).toBeVisible();
  await client.getByRole('button', { name: 'Begin' }).click();
  await expect(client.getByRole('button', { name: 'Answer 9 more to submit' })).toBeVisible();
  await answerAll(client.locator('body'), 'More than half the days', { index: 8, option: 'Several days' });
  await client.getByRole('button', { name: 'Submit' }).click();
  await expect(client.getByText('Thank you')).toBeVisible();
  const crisis = client.getByTestId('crisis-resources');
  await expect(crisis).toContainText('988');
  await expect(crisis.getByRole('link', { name: 'Call or text 988' })).toHaveAttribute('href', 'tel:988');
  await client.goto(url);
  await expect(client.getByText("This link can't be opened")).toBeVisible();

  await page.keyboard.press('Escape');
  await expect(panel.getByTestId('score-card-phq9')).toContainText('Mod. Severe');
  await panel.getByRole('button', { name: 'Link', exact: true }).click();
  await expect(dialog.getByTestId('assessment-link').first()).toContainText('completed');
  await dialog.getByRole('button', { name: 'Send', exact: true }).click();
  const second = await dialog.getByRole('textbox', { name: 'Link' }).inputValue();
  const active = dialog.getByTestId('assessment-link').first();
  await expect(active).toContainText('active');
  await active.getByRole('button', { name: 'Revoke' }).click();
  await expect(dialog.getByTestId('assessment-link')).toHaveCount(1);
  await client.goto(second);
  await expect(client.getByText("This link can't be opened")).toBeVisible();
  await expect(client.getByText('no longer valid', { exact: false })).toBeVisible();
  await outsider.close();
});

test('send a check-in, answer it signed out with a low score, and see it in the chart', async ({ page, browser }) => {
  const panel = await openChart(page, 3);
  await panel.getByRole('button', { name: 'Check-in', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Send Check-in' });
  await dialog.getByRole('textbox', { name: 'Message (optional)' }).fill('How did the week go after our talk?');
  await dialog.getByRole('button', { name: 'Send Check-in' }).click();
  const url = await dialog.getByRole('textbox', { name: 'Link' }).inputValue();
  expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/checkin\/[\w-]+$/);

  const outsider = await browser.newContext();
  const client = await outsider.newPage();
  await client.goto(url);
  await expect(client.getByRole('heading', { name: 'How did the week go after our talk?' })).toBeVisible();
  await client.getByRole('radio', { name: '2 Rough' }).click();
  await client.getByRole('textbox').fill('Hard to sleep again');
  await client.getByRole('button', { name: 'Send check-in' }).click();
  await expect(client.getByText('Thank you')).toBeVisible();
  await expect(client.getByTestId('crisis-resources')).toContainText('741741');
  await client.goto(url);
  await expect(client.getByText('This check-in has already been answered', { exact: false })).toBeVisible();
  await outsider.close();

  await page.keyboard.press('Escape');
  await page.reload();
  const row = page.getByTestId('outcome-panel').getByText('Hard to sleep again', { exact: false });
  await expect(row).toBeVisible();
  await expect(page.getByTestId('outcome-panel').getByText('2/10')).toBeVisible();
});

test('on a narrow window a long check-in line wraps and its Hide button keeps its word whole', async ({ page }) => {
  await page.setViewportSize({ width: 390, height: 844 });
  const panel = await openChart(page, 1);
  const hide = panel.getByRole('button', { name: 'Hide', exact: true });
  await expect(hide.first()).toBeVisible();
  for (const button of await hide.all()) {
    expect(await button.evaluate((el) => [el, ...el.querySelectorAll('span')].every((e) => e.scrollWidth <= e.clientWidth))).toBe(true);
  }
});

test('the Outcome Tracking page reads the caseload and lists overdue measures', async ({ page }) => {
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/outcomes');
  await expect(page.getByRole('heading', { name: 'Outcome Tracking' })).toBeVisible();
  await expect(page.getByTestId('outcome-narrative')).toContainText('active clients');
  await page.getByRole('tab', { name: 'Alerts' }).click();
  await expect(page.getByTestId('overdue-row').first()).toBeVisible();
  await page.getByRole('tab', { name: 'Caseload Risk' }).click();
  await expect(page.getByTestId('caseload-row').first()).toBeVisible();
});

test('a client’s progress report downloads as a PDF made in the page', async ({ page }) => {
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  const listed = await page.request.get('/api/patients');
  expect(listed.ok(), await listed.text()).toBe(true);
  const measured = ((await listed.json()) as { id: number; latest_measure: unknown }[]).find((row) => row.latest_measure);
  expect(measured, 'a demo client with a measure on record').toBeDefined();
  await page.goto(`/outcomes?tab=client&patient=${measured!.id}`);
  const exportButton = page.getByRole('button', { name: 'Export PDF' });
  await expect(exportButton).toBeEnabled();
  const download = page.waitForEvent('download');
  await exportButton.click();
  const file = await download;
  expect(file.suggestedFilename()).toMatch(/progress_report\.pdf$/);
  const bytes = await readFile((await file.path())!);
  expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
});

test('add a supervision note on Client Progress, see it listed, and delete it', async ({ page }) => {
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/outcomes?tab=client&patient=2');
  const section = page.getByTestId('supervision-notes');
  await expect(section).toBeVisible();
  const text = `Ask about the new job at the next visit (${Date.now()}).`;
  // The chip's radio is drawn by its label, which is what a user clicks.
  await section.locator('label').filter({ hasText: 'Recommendation' }).click();
  await expect(section.getByRole('radio', { name: 'Recommendation' })).toBeChecked();
  await section.getByRole('textbox', { name: 'Supervision note' }).fill(text);
  await section.getByRole('button', { name: 'Add Note' }).click();
  const note = section.getByTestId('supervision-note').filter({ hasText: text });
  await expect(note).toContainText('Recommendation');
  await expect(note).toContainText('by ');
  await expect(section.getByRole('textbox', { name: 'Supervision note' })).toHaveValue('');

  await note.getByRole('button', { name: 'Delete note' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete note' });
  await expect(confirm).toContainText('Delete this supervision note?');
  await confirm.getByRole('button', { name: 'Delete', exact: true }).click();
  await expect(note).toHaveCount(0);
  await page.reload();
  await expect(page.getByTestId('supervision-notes')).toBeVisible();
  await expect(page.getByTestId('supervision-note').filter({ hasText: text })).toHaveCount(0);
});
