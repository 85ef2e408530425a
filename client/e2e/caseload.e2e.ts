import { expect, test, type Page } from '@playwright/test';
import { signIn } from './support';

async function openCaseload(page: Page, email: string): Promise<void> {
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/patients');
  await expect(page.getByRole('heading', { name: 'Clients', level: 1 })).toBeVisible();
  await expect(page.getByTestId('patient-row').first()).toBeVisible();
}

async function rowAction(page: Page, name: string, action: string): Promise<void> {
  await page.getByRole('button', { name: `Actions for ${name}`, exact: true }).click();
  await page.getByRole('menuitem', { name: action }).click();
}

test('add a couple, find it, open its chart by deep link, archive and restore it', async ({ page }) => {
  await openCaseload(page, 'associate@demo.nuvo.test');
  const couple = `Pat and Sam ${Date.now()}`;

  await page.getByRole('button', { name: 'Add client' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add client' });
  await dialog.getByRole('button', { name: 'Couple' }).click();
  await dialog.getByRole('textbox', { name: 'Couple name' }).fill(couple);
  await dialog.getByRole('textbox', { name: 'Member 1' }).fill('Pat');
  await dialog.getByRole('textbox', { name: 'Member 2' }).fill('Sam');
  await dialog.getByRole('button', { name: 'Add client' }).click();
  await expect(dialog).toBeHidden();

  // The new couple's chart opens with a confirmation and its members.
  await expect(page.getByRole('heading', { name: couple, level: 1 })).toBeVisible();
  await expect(page.getByTestId('added-banner')).toContainText(`${couple} was added to your caseload.`);
  await expect(page.getByTestId('unit-members').getByRole('link', { name: 'Pat' })).toBeVisible();
  await expect(page.getByTestId('unit-members').getByRole('link', { name: 'Sam' })).toBeVisible();
  await expect(page.getByText('Not assessed')).toBeVisible();
  await page.goto('/patients');
  await page.getByRole('textbox', { name: 'Search clients' }).fill(couple);
  await expect(page.getByTestId('patient-row')).toHaveCount(1);
  await page.getByRole('link', { name: couple }).click();
  await expect(page.getByRole('heading', { name: couple, level: 1 })).toBeVisible();
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');

  const chartPath = new URL(page.url()).pathname;
  await page.goto(`${chartPath}?tab=letters`);
  await expect(page.getByRole('tab', { name: 'Letters' })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByText('Attendance confirmation')).toBeVisible();
  // A drafted letter is found again after a reload.
  await page.getByText('Attendance confirmation').first().click();
  await page.getByRole('textbox', { name: 'Recipient' }).fill('Human Resources');
  await page.getByRole('button', { name: 'Generate', exact: true }).click();
  await page.getByRole('button', { name: 'Save draft' }).click();
  await expect(page.getByText('Draft saved.')).toBeVisible();
  await page.reload();
  await expect(page.getByTestId('saved-letter')).toHaveCount(1);
  await page.getByTestId('saved-letter').getByRole('button', { name: 'Continue' }).click();
  await expect(page.getByRole('textbox', { name: 'Letter text' })).toBeVisible();
  await page.goto(`${chartPath}?tab=timeline`);
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByRole('tab', { name: 'Supervision' })).toBeVisible();

  await page.goto('/patients');
  await page.getByRole('textbox', { name: 'Search clients' }).fill(couple);
  await expect(page.getByTestId('patient-row')).toHaveCount(1);
  await rowAction(page, couple, 'Archive');
  await page.getByRole('dialog').getByRole('button', { name: 'Archive' }).click();
  await expect(page.getByText('No clients match')).toBeVisible();

  await page.getByText('Archived', { exact: true }).click();
  await expect(page.getByRole('link', { name: couple })).toBeVisible();
  await rowAction(page, couple, 'Restore');
  await expect(page.getByText(`\u2068${couple}\u2069 is back in your active caseload.`)).toBeVisible();
  await page.getByText('Active', { exact: true }).first().click();
  await expect(page.getByRole('link', { name: couple })).toBeVisible();
});

test("on a phone the caseload scrolls sideways to each row's menu", async ({ browser, baseURL }) => {
  const context = await browser.newContext({ baseURL, viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/m/clients');
  const row = page.getByTestId('patient-row').first();
  await expect(row).toBeVisible();
  const menu = row.getByRole('button', { name: /^Actions for / });
  await page.getByRole('table', { name: 'Clients' }).hover();
  await page.mouse.wheel(1000, 0);
  await expect
    .poll(async () => {
      const box = (await menu.boundingBox())!;
      return box.x + box.width;
    })
    .toBeLessThanOrEqual(390);
  await context.close();
});

test('permanently delete a sample chart; a chart with signed notes meets the retention rule', async ({ page }) => {
  await openCaseload(page, 'trainee@demo.nuvo.test');

  await rowAction(page, 'Jamie Sample', 'Delete permanently');
  await expect(page.getByText(/Permanently delete the sample case \u2068Jamie Sample\u2069\?/)).toBeVisible();
  await page.getByRole('dialog').getByRole('button', { name: 'Delete permanently' }).click();
  await expect(page.getByText('\u2068Jamie Sample\u2069 was permanently deleted.')).toBeVisible();
  await expect(page.getByRole('link', { name: 'Jamie Sample' })).toHaveCount(0);

  await page.getByText('Archived', { exact: true }).click();
  await rowAction(page, 'Quinn Archer', 'Delete permanently');
  await page.getByRole('dialog').getByRole('button', { name: 'Delete permanently' }).click();
  await expect(
    page.getByText(
      /This record is still under retention until .+ It has 3 signed clinical note\(s\), so it is a real clinical record\. You can archive it instead\./,
    ),
  ).toBeVisible();
  await expect(page.getByRole('link', { name: 'Quinn Archer' })).toBeVisible();
});

test('import clients from pasted CSV and open a chart that writes its own overview', async ({ page }) => {
  await openCaseload(page, 'licensed@demo.nuvo.test');
  const name = `Imported Person ${Date.now()}`;
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Paste CSV' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import clients' });
  await dialog
    .getByRole('textbox', { name: 'CSV text' })
    .fill(`name,email,dob\n${name},,\nThe Garcias,,\n"Berg, Anna ${Date.now()}",anna@example,\nTove Dahl,,1985-13-45\n`);
  await dialog.getByRole('button', { name: 'Import', exact: true }).click();
  await expect(dialog.getByText('Imported 1 client(s) into Nuvo.')).toBeVisible();
  await expect(dialog.getByText('1 skipped (already in your caseload).')).toBeVisible();
  await expect(dialog.getByText("Row 4: That email doesn't look right. Double-check and try again.")).toBeVisible();
  await expect(dialog.getByText('Row 5: Enter a real date of birth, not in the future.')).toBeVisible();
  await dialog.getByRole('button', { name: 'Done' }).click();
  await page.getByRole('textbox', { name: 'Search clients' }).fill(name);
  await expect(page.getByRole('link', { name })).toBeVisible();

  await page.goto('/patients/1');
  await expect(page.getByTestId('client-overview')).toContainText('is in care for');
  await page.getByRole('tab', { name: 'Sessions' }).click();
  await expect(page).toHaveURL(/tab=sessions/);
  await expect(page.getByText('#1', { exact: true })).toBeVisible();
});

// fixtures/vendor-export.zip: a password-protected ("nuvo-export-1") chart export with three
// clients, one psychotherapy note and one document sealed with another password.
test('migrate clients from a password-protected chart export after review', async ({ page }) => {
  await openCaseload(page, 'licensed@demo.nuvo.test');
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Full chart export (ZIP)' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import clients' });
  await dialog
    .locator('input[type="file"][accept*="zip"]')
    .setInputFiles(new URL('./fixtures/vendor-export.zip', import.meta.url).pathname);
  await dialog.getByLabel('Export password').fill('wrong');
  await dialog.getByRole('button', { name: 'Read export' }).click();
  await expect(dialog.getByText('That password did not open the export.')).toBeVisible();

  await dialog.getByLabel('Export password').fill('nuvo-export-1');
  await dialog.getByRole('button', { name: 'Read export' }).click();
  await expect(dialog.getByText(/1 psychotherapy notes found/)).toBeVisible();
  await expect(dialog.getByText('Release of information.txt')).toBeVisible();
  await dialog.getByRole('checkbox', { name: 'Import Isla Marchetti' }).uncheck();
  await dialog
    .getByRole('row')
    .filter({ has: page.getByRole('checkbox', { name: 'Import Theo Quill' }) })
    .getByLabel('last_name')
    .fill('Quillon');
  await dialog.getByRole('button', { name: 'Import 2 clients' }).click();
  await expect(dialog.getByText('Imported 2 client(s) into Nuvo.')).toBeVisible();
  await page.keyboard.press('Escape');

  await page.getByRole('textbox', { name: 'Search clients' }).fill('Quillon');
  await expect(page.getByRole('link', { name: 'Theo Quillon' })).toBeVisible();
  await page.getByRole('textbox', { name: 'Search clients' }).fill('Marchetti');
  await expect(page.getByText('No clients match')).toBeVisible();
});
