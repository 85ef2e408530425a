import { expect, test, type Page } from '@playwright/test';
import { callAsPage, DEMO_PASSWORD, newVerifiedClinician, signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;
const shot = async (page: Page, name: string) => {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
};

test('a long request becomes a task in the top bar, pauses for approval, finishes and notifies', async ({ page }) => {
  // The page's notifications, recorded: the tab has granted them.
  await page.addInitScript(() => {
    const shown: { title: string; body?: string; tag?: string }[] = [];
    (window as unknown as { __notices: typeof shown }).__notices = shown;
    class Recorded {
      static permission = 'granted';
      static requestPermission = () => Promise.resolve('granted');
      onclick: (() => void) | null = null;
      constructor(title: string, options: { body?: string; tag?: string } = {}) {
        shown.push({ title, body: options.body, tag: options.tag });
      }
    }
    (window as unknown as { Notification: unknown }).Notification = Recorded;
  });
  const email = await newVerifiedClinician(page.request, 'Ines', 'Okafor', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).toHaveURL(/\/dashboard$/);
  const quiet = await callAsPage<{ id: number }>(page, '/api/patients', { display_name: 'Rafael Quiet', presenting_concerns: 'Low mood' });
  await page.reload();

  await page.getByTestId('assistant-launcher').click();
  const composer = page.getByRole('textbox', { name: 'Message Nuvo' });
  await composer.fill('Run a quarterly review of my caseload and flag anyone who went quiet');
  await composer.press('Enter');
  await expect(page.getByTestId('assistant-panel')).toContainText("I'll work on this in the background");
  await page.getByTestId('assistant-panel').getByRole('button', { name: 'Close', exact: true }).click();

  // The stream brings the task to the top bar and says when it needs input.
  const inbox = page.getByTestId('tasks-inbox');
  await expect(inbox).toHaveAttribute('title', '1 finished task', { timeout: 15_000 });
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __notices: { title: string }[] }).__notices.map((n) => n.title)))
    .toEqual(['Nuvo task needs input']);
  await inbox.click();
  const row = page.getByTestId('task-row').first();
  await expect(row).toContainText('Needs input');
  await row.getByRole('button').first().click();
  await expect(row).toContainText('This task needs your input to finish.');
  await shot(page, 'tasks-inbox');
  await row.getByRole('button', { name: 'Review the paused step', exact: true }).click();

  await expect(page).toHaveURL(/\/workflows$/);
  const card = page.getByTestId('workflow-card').first();
  await expect(card).toContainText('paused');
  await expect(card).toContainText('Add a check-in task to the chart of each quiet client');
  await shot(page, 'workflow-paused');
  await card.getByRole('button', { name: 'Approve', exact: true }).click();

  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __notices: { title: string }[] }).__notices.map((n) => n.title)), {
      timeout: 15_000,
    })
    .toEqual(['Nuvo task needs input', 'Nuvo task finished']);
  await page.getByRole('radiogroup').getByText('Done', { exact: true }).click();
  await expect(page.getByTestId('workflow-card').first()).toContainText('completed');
  const tasks = await callAsPage<{ tasks: { label: string }[] }>(page, `/api/patient-tasks/${quiet.id}`);
  expect(JSON.stringify(tasks)).toContain('Quarterly review: check in');

  await inbox.click();
  const done = page.getByTestId('task-row').first();
  await expect(done).toContainText('Done');
  await done.getByRole('button').first().click();
  await expect(done).toContainText('Added 1 check-in task.');
  await done.getByRole('button', { name: 'View full result', exact: true }).click();
  await expect(page).toHaveURL(/\/tasks\/\d+$/);
  await expect(page.getByTestId('task-status')).toHaveText('Done');
  await expect(page.getByText('You asked', { exact: true })).toBeVisible();
});
