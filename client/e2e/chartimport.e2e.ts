import { readFileSync } from 'node:fs';
import { expect, test } from '@playwright/test';
import { followUpPdf } from './documents';
import { callAsPage, signIn } from './support';

const TRAINEE = 'trainee@demo.nuvo.test';

const INTAKE = [
  'Client name: Maria Gonzalez',
  'DOB: 04/02/1991. Cell 555-123-4567, maria.g@example.org.',
  'Presenting problem: low mood, poor sleep and panic attacks at work since March.',
  'She was hospitalized in 2019 for a depressive episode.',
  'Denies suicidal ideation; no history of self-harm.',
  'PHQ-9: 14 (2025-03-02)',
].join('\n');

test('paste an intake scrubbed into a new chart, then add a PDF follow-up to the same chart', async ({ page }) => {
  const chartName = `M.G. ${Date.now() % 100000}`;
  await signIn(page, TRAINEE);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/m/paste');

  await page.getByLabel('Pasted text').fill(INTAKE);
  const preview = page.getByTestId('scrub-preview');
  await expect(preview).toContainText('Client name: [NAME]');
  await expect(preview).not.toContainText('Gonzalez');
  await expect(preview).not.toContainText('555-123-4567');
  await expect(page.getByText(/^Preview after scrubbing - \d+ identifiers removed\. This is what Nuvo receives:$/)).toBeVisible();
  await expect(page.getByText('Suggested chart name: M.G.')).toBeVisible();

  await page.getByRole('button', { name: 'Build chart with Nuvo' }).click();
  await expect(page.getByRole('heading', { name: 'Review the chart draft' })).toBeVisible();
  await expect(page.getByLabel('Chart name')).toHaveValue('M.G.');
  await expect(page.getByLabel('Presenting concerns')).toHaveValue(/panic attacks at work/);
  await expect(page.getByLabel('Import PHQ-9')).toBeChecked();
  // Dates were scrubbed with the other identifiers: the score waits for the clinician to date it.
  await expect(page.getByText('Add the date it was given to import it')).toBeVisible();
  await page.getByLabel('Date PHQ-9 was given').fill('2025-03-02');
  await page.getByLabel('Chart name').fill(chartName);
  await page.getByRole('button', { name: 'Create chart' }).click();
  await expect(page).toHaveURL(/\/patients\/\d+$/);
  const id = Number(new URL(page.url()).pathname.split('/').pop());

  const created = await callAsPage<Record<string, unknown>>(page, `/api/patients/${id}`);
  expect(created).toMatchObject({ display_name: chartName, risk_screening: 'Denies suicidal ideation; no history of self-harm.' });
  expect(JSON.stringify(created)).not.toMatch(/Gonzalez|555-123|maria\.g/);

  // The second document: read in the browser, its scanned page named, its facts added to the chart.
  await page.goto('/m/paste');
  await page.getByText('Upload documents').click();
  await page.locator('input[type=file]').setInputFiles({ name: 'follow-up.pdf', mimeType: 'application/pdf', buffer: await followUpPdf() });
  await page.getByRole('button', { name: 'Build chart with Nuvo' }).click();
  await expect(page.getByRole('heading', { name: 'Review the chart draft' })).toBeVisible();
  await expect(page.getByText('follow-up.pdf: scanned page(s) 2 had no text and were not read.')).toBeVisible();
  await page.getByText('Add to existing client').click();
  await page.getByPlaceholder('Search your caseload').fill(chartName);
  await page.getByRole('option', { name: chartName }).click();
  await expect(page.getByRole('checkbox', { name: 'Medications · fill in' })).toBeChecked();
  await expect(page.getByLabel('Import GAD-7')).toBeChecked();
  await page.getByLabel('Date GAD-7 was given').fill('2025-03-09');
  await page.getByRole('button', { name: 'Add to chart' }).click();
  await expect(page).toHaveURL(new RegExp(`/patients/${id}$`));

  const merged = await callAsPage<Record<string, unknown>>(page, `/api/patients/${id}`);
  expect(merged).toMatchObject({
    display_name: chartName,
    medications: 'sertraline 100 mg daily, started [DATE].',
    substance_use: 'two glasses of wine on weekends.',
  });
  const scores = await callAsPage<{ template_type: string; total_score: number }[]>(page, `/api/assessments?patient_id=${id}`);
  expect(scores.map((s) => [s.template_type, s.total_score]).sort()).toEqual([
    ['gad-7', 11],
    ['phq-9', 14],
  ]);
});

test('on the phone, one file goes straight to a new chart: scrubbed text, and a HEIC photo sent as a JPEG', async ({ page }) => {
  await page.setViewportSize({ width: 390, height: 844 });
  await signIn(page, TRAINEE);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/m/workspace');
  const pick = async (file: { name: string; mimeType: string; buffer: Buffer }) => {
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Import a file' }).click();
    await (await chooser).setFiles(file);
  };

  // A HEIC photo is converted on the phone: the service, which takes only JPEG, PNG or WebP, reads
  // it and finds no words in a picture of no page.
  await pick({
    name: 'IMG_0412.HEIC',
    mimeType: 'image/heic',
    buffer: readFileSync(new URL('../core/lib/heic/fixtures/photo.heic', import.meta.url)),
  });
  await expect(page.getByText(/^Photos go to Nuvo as they are/)).toBeVisible();
  await page.getByRole('button', { name: 'Import and create chart' }).click();
  await expect(page.getByRole('alert').filter({ hasText: 'No readable text was found in that photo.' })).toBeVisible();
  await page.getByRole('button', { name: 'Cancel' }).click();

  await pick({ name: 'Maria Gonzalez intake.txt', mimeType: 'text/plain', buffer: Buffer.from(INTAKE) });
  const preview = page.getByTestId('quick-preview');
  await expect(preview).toContainText('Client name: [NAME]');
  await expect(preview).not.toContainText('Gonzalez');
  await page.getByRole('button', { name: 'Import and create chart' }).click();
  await expect(page).toHaveURL(/\/m\/clients\/\d+$/);
  const id = Number(new URL(page.url()).pathname.split('/').pop());

  const created = await callAsPage<Record<string, unknown>>(page, `/api/patients/${id}`);
  expect(created).toMatchObject({
    display_name: 'M.G.',
    presenting_concerns: 'low mood, poor sleep and panic attacks at work since March.',
  });
  // Drafted from what was sent: had the raw text left the phone, the chart would carry it.
  expect(JSON.stringify(created)).not.toMatch(/Gonzalez|555-123|maria\.g/);
});
