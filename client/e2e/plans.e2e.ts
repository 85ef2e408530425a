import { readFile } from 'node:fs/promises';
import { expect, test, type Page } from '@playwright/test';
import { callAsPage, signIn } from './support';

const CLINICIAN = 'licensed@demo.nuvo.test';
const SHOTS = process.env.NUVO_SHOTS_DIR;

async function shoot(page: Page, name: string) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png`, fullPage: true });
}

/** A PHQ-9 with the given total, answered item by item as the service expects. */
function phq9(total: number) {
  let left = total;
  return Array.from({ length: 9 }, (_, index) => {
    const value = Math.min(3, left);
    left -= value;
    return { questionId: `phq9_${index + 1}`, value };
  });
}

/** The names in a ZIP's central directory: what an archive tool lists. */
function zipEntries(bytes: Buffer): string[] {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  expect(end, 'end of central directory').toBeGreaterThanOrEqual(0);
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const names: string[] = [];
  for (let i = 0; i < count; i += 1) {
    expect(bytes.readUInt32LE(at)).toBe(0x02014b50);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extra = bytes.readUInt16LE(at + 30);
    const comment = bytes.readUInt16LE(at + 32);
    names.push(bytes.subarray(at + 46, at + 46 + nameLength).toString('utf8'));
    at += 46 + nameLength + extra + comment;
  }
  return names;
}

test('write a plan with a PHQ-9 goal, sign it, start a new version, read the timeline and export the record', async ({ page }) => {
  await page.setViewportSize({ width: 1360, height: 900 });
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  const name = `Noor Castillo ${Date.now()}`;
  const { id } = await callAsPage<{ id: number }>(page, '/api/patients', { display_name: name, age: 34 });
  const administer = async (total: number) => {
    await callAsPage(page, '/api/assessments', { patient_id: id, template_type: 'phq-9', responses: phq9(total) });
  };
  await administer(18);

  await page.goto(`/patients/${id}?tab=plan`);
  const tab = page.getByTestId('plan-tab');
  await tab.getByRole('button', { name: 'Create treatment plan' }).click();
  await tab.getByRole('button', { name: '+ Add goal' }).click();
  await tab.getByPlaceholder('Goal (e.g. Reduce depressive symptoms)').fill('Reduce depressive symptoms through behavioral activation');
  await tab.getByPlaceholder('Target (e.g. PHQ-9 below 5)').fill('PHQ-9 below 5');
  await tab.getByRole('combobox', { name: 'Measure' }).click();
  await page.getByRole('option', { name: 'PHQ-9 (depression)' }).click();
  await tab.getByRole('button', { name: 'Add goal' }).click();
  const goal = tab.getByTestId('plan-goal');
  // One score so far: a starting point, not progress.
  await expect(goal.getByTestId('goal-progress-note')).toContainText('Not enough scores yet');

  await administer(9);
  await page.reload();
  await expect(goal.getByTestId('goal-progress')).toContainText('Baseline 18 · Now 9 · Change −9');
  await expect(goal.getByTestId('goal-progress')).toContainText('50%');

  await tab.getByRole('button', { name: 'Sign & lock' }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign & lock' });
  const pad = dialog.locator('canvas');
  const box = (await pad.boundingBox())!;
  await page.mouse.move(box.x + 30, box.y + box.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 12; step += 1)
    await page.mouse.move(box.x + 30 + step * 18, box.y + box.height / 2 + (step % 2 === 0 ? -22 : 22), { steps: 3 });
  await page.mouse.up();
  await dialog.getByRole('button', { name: 'Sign & lock' }).click();
  await expect(dialog).toBeHidden();
  await expect(tab.getByTestId('signed-banner')).toContainText('Signed & locked');
  await expect(tab.getByTestId('plan-status')).toHaveText('signed');
  await expect(tab.getByRole('button', { name: '+ Add goal' })).toHaveCount(0);
  await expect(goal.getByRole('button', { name: 'Remove' })).toBeDisabled();
  await shoot(page, 'walk-plan-signed');

  await tab.getByRole('button', { name: 'New version' }).click();
  await page.getByRole('dialog', { name: 'New version' }).getByRole('button', { name: 'New version' }).click();
  await expect(tab.getByTestId('plan-status')).toHaveText('open');
  await expect(goal).toHaveCount(1);
  await tab.getByTestId('show-previous-versions').click();
  const archived = tab.getByTestId('archived-plan');
  await expect(archived).toHaveCount(1);
  await expect(archived).toContainText('signed');
  await expect(archived).toContainText('Reduce depressive symptoms through behavioral activation');
  await shoot(page, 'walk-plan-new-version');

  await page.getByRole('tab', { name: 'Timeline' }).click();
  const timeline = page.getByTestId('timeline-tab');
  await expect(timeline.getByTestId('timeline-event').filter({ hasText: 'Treatment plan signed' })).toHaveCount(1);
  await expect(timeline.getByTestId('timeline-event').filter({ hasText: 'PHQ-9' })).toHaveCount(2);
  await expect(timeline).toContainText('Today');
  await shoot(page, 'walk-timeline');

  await page.getByRole('tab', { name: 'Documents' }).click();
  const exportPanel = page.getByTestId('record-export');
  await expect(exportPanel).toContainText('2 assessments');
  const download = page.waitForEvent('download');
  await exportPanel.getByRole('button', { name: 'Download ZIP' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe(`nuvo-record-${name.replace(/[^A-Za-z0-9]+/g, '-')}.zip`);
  const entries = zipEntries(await readFile((await file.path())!));
  expect(entries[0]).toBe('record.json');
  expect(entries.filter((entry) => entry.startsWith('plans/'))).toHaveLength(2);
  expect(entries).toContain('assessments/scores.csv');

  await page.getByRole('tab', { name: 'Overview' }).click();
  const access = page.getByTestId('access-history');
  await access.getByText('Access history').click();
  await expect(access.getByTestId('access-event').first()).toContainText('Exported the full record');
});

test('a demo client’s plan and timeline, as a caseload has them', async ({ page }) => {
  test.skip(!SHOTS, 'pictures only');
  await page.setViewportSize({ width: 1360, height: 900 });
  await signIn(page, CLINICIAN);
  await expect(page).not.toHaveURL(/\/login/);
  const patients = (await (await page.request.get('/api/patients')).json()) as { id: number }[];
  let chosen: number | undefined;
  for (const { id } of patients) {
    const view = (await (await page.request.get(`/api/treatment-plans/${id}`)).json()) as {
      goals: { progress_percent: number | null }[];
      archived_plans: unknown[];
    };
    if (view.goals.length >= 2 && view.goals.some((g) => g.progress_percent !== null) && view.archived_plans.length > 0) {
      chosen = id;
      break;
    }
  }
  expect(chosen, 'a demo client with a versioned plan').toBeDefined();
  await page.goto(`/patients/${chosen}?tab=plan`);
  await expect(page.getByTestId('plan-goal').first()).toBeVisible();
  await shoot(page, 'plan-tab');
  await page.getByRole('tab', { name: 'Timeline' }).click();
  await expect(page.getByTestId('timeline-event').first()).toBeVisible();
  await shoot(page, 'timeline');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(`/m/clients/${chosen}?tab=plan`);
  await expect(page.getByTestId('plan-goal').first()).toBeVisible();
  await shoot(page, 'plan-tab-phone');
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.goto('/treatment-plan-templates');
  const card = page.getByTestId('template-card').first();
  await card.getByRole('button', { name: 'Show phases' }).click();
  await expect(card.getByText('Measure:').first()).toBeVisible();
  // The phases open with a short slide; the picture waits for it to end.
  await page.waitForTimeout(500);
  await shoot(page, 'template-library');
});
