import { expect, test, type Page } from '@playwright/test';
import { callAsPage, expectSignedInAs, signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;

// The walks share the demo practice, and the last one co-signs a note the others count.
test.describe.configure({ mode: 'serial' });

async function shoot(page: Page, name: string) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png`, fullPage: true });
}

/** The demo practice's clinicians as the utilization table shows them: name, clients, status. */
const CLINICIANS: [string, RegExp, string][] = [
  ['Amir Haddad', /^\d+ \/ 24$/, 'Open'],
  ['Lena Ortiz', /^\d+ \/ 35$/, 'At capacity'],
  ['Omar Reyes', /^\d+ \/ 12$/, 'Not accepting'],
];

test('the practice owner lands on Today with the practice figures and its clinicians', async ({ page }) => {
  await signIn(page, 'owner@demo.nuvo.test');
  await expectSignedInAs(page, 'Omar Reyes');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await expect(page.getByRole('heading', { level: 1, name: 'Practice Admin' })).toBeVisible();
  await expect(page.getByText('Harborview Counseling Collective')).toBeVisible();

  await expect(page.getByRole('link', { name: 'Active members' })).toContainText('4');
  await expect(page.getByRole('region', { name: 'New booking requests' })).toContainText('6');
  await expect(page.getByRole('link', { name: 'Intake queue' })).toContainText('10');
  await expect(page.getByRole('link', { name: 'Pending co-signs' })).toContainText('2');

  const table = page.getByRole('table', { name: 'Clinician utilization' });
  for (const [name, clients, status] of CLINICIANS) {
    const row = table.getByRole('row').filter({ hasText: name });
    await expect(row.getByRole('cell').nth(1)).toHaveText(clients);
    await expect(row.getByRole('cell').nth(3)).toHaveText(status);
  }
  await expect(page.getByRole('region', { name: "Today's brief" })).toContainText('Source:');
  await expect(page.getByRole('region', { name: 'Nuvo prepared for you' })).toContainText('Offer Thursday afternoon openings');
  await expect(page.getByRole('region', { name: 'Needs you' })).toContainText('Jordan Ellis');
  await shoot(page, 'console-today-desktop');

  await page.getByRole('link', { name: 'Active members' }).click();
  const seats = page.getByRole('table', { name: 'Seats' });
  await expect(seats.getByRole('row')).toHaveCount(5);
  await expect(seats.getByRole('row').filter({ hasText: 'Sam Patel' })).toContainText('Record');
  await shoot(page, 'console-team-desktop');

  // The front desk opens inside the console with the practice's whole queue.
  await page.goto('/practice-admin');
  await page.getByRole('link', { name: 'Open Front Desk ->' }).click();
  await expect(page).toHaveURL(/\/practice-admin\/front-desk$/);
  await expect(page.getByRole('heading', { level: 1, name: 'Front Desk' })).toBeVisible();
  await expect(page.getByRole('list', { name: 'Inquiries' }).getByRole('button', { name: /Lucia Romero/ })).toBeVisible();
});

test('the staff admin works the same Today, and the phone gets the compact layout', async ({ browser, baseURL }) => {
  const context = await browser.newContext({ baseURL, viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await signIn(page, 'staff@demo.nuvo.test');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await page.goto('/m/practice-admin');
  // Staff co-sign nothing themselves; the tile counts what the practice's supervisors owe.
  await expect(page.getByRole('link', { name: 'Pending co-signs' })).toContainText('2');
  const capacity = page.getByRole('region', { name: 'Capacity' });
  for (const [name] of CLINICIANS) await expect(capacity.getByText(name)).toBeVisible();
  await expect(capacity.getByRole('table')).toHaveCount(0);
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(width).toBeLessThanOrEqual(390);
  await shoot(page, 'console-today-phone');
  await page.goto('/m/practice-admin/team');
  await expect(page.getByText('You can view the team, but owner-only seat controls are hidden.')).toBeVisible();
  await expect(page.getByText('Needed')).toBeVisible();
  // Staff oversee the co-sign queue by who owes what; the note itself never reaches them.
  await page.goto('/m/practice-admin/supervision');
  await expect(page.getByTestId('cosign-row').first()).toContainText('Waiting for Omar Reyes');
  await expect(page.getByRole('button', { name: 'Co-sign', exact: true })).toHaveCount(0);
  const owed = await callAsPage<{ pending: Record<string, unknown>[] }>(page, '/api/practice/cosigns');
  expect(owed.pending).toHaveLength(2);
  for (const row of owed.pending)
    for (const key of ['preview', 'note', 'content', 'subjective', 'plan']) expect(row).not.toHaveProperty(key);
  await context.close();
});

test('the owner co-signs one supervisee note and returns another with a reason', async ({ page }) => {
  await signIn(page, 'owner@demo.nuvo.test');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await page.getByRole('link', { name: 'Pending co-signs' }).click();
  await expect(page).toHaveURL(/\/practice-admin\/supervision$/);
  const queue = page.getByRole('region', { name: 'Co-sign oversight' });
  const rows = queue.getByTestId('cosign-row');
  await expect(rows).toHaveCount(2);
  await expect(rows.first()).toContainText('Amir Haddad');
  await shoot(page, 'console-supervision-desktop');

  await rows.first().getByRole('button', { name: 'Co-sign' }).click();
  // The note opens first; only its own Co-sign records the signature.
  const review = page.getByRole('dialog', { name: 'Review for co-signature' });
  await expect(review.getByRole('button', { name: 'Co-sign' })).toBeEnabled();
  await review.getByRole('button', { name: 'Co-sign' }).click();
  await expect(queue.getByText('Note co-signed.')).toBeVisible();
  await expect(rows).toHaveCount(1);

  await rows.first().getByRole('button', { name: 'Request changes' }).click();
  const dialog = page.getByRole('dialog', { name: 'Request changes before co-signing' });
  await dialog.getByRole('button', { name: 'Request changes' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('A return note is required.');
  await dialog.getByLabel('What needs to change').fill('Please add how the client responded to the exposure task.');
  await dialog.getByRole('button', { name: 'Request changes' }).click();
  await expect(queue.getByText('Returned for changes.')).toBeVisible();
  await expect(queue.getByText('No pending co-signs.')).toBeVisible();
});
