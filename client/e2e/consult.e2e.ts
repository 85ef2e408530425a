import { expect, test, type Page } from '@playwright/test';
import { callAsPage, DEMO_PASSWORD, newVerifiedClinician, signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;
const shot = async (page: Page, name: string) => {
  if (!SHOTS) return;
  await page.waitForTimeout(400); // a card that is still opening
  await page.screenshot({ path: `${SHOTS}/${name}.png`, fullPage: true });
};

test('a consult with a client as context saves a next-session item and a plan goal, and is kept to reopen', async ({ page }) => {
  const email = await newVerifiedClinician(page.request, 'Priya', 'Natarajan', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).toHaveURL(/\/dashboard$/);
  const client = await callAsPage<{ id: number }>(page, '/api/patients', {
    display_name: 'Nora Lind',
    first_name: 'Nora',
    last_name: 'Lind',
    presenting_concerns: 'Client presents with panic attacks on public transport F41.0 and growing avoidance of crowded places',
  });

  await page.goto(`/consult?patientId=${client.id}`);
  await expect(page.getByTestId('consult-title')).toHaveText('New consult');
  await expect(
    page.getByRole('button', {
      name: /^Help me build a case conceptualization for a client presenting with panic attacks on public transport/,
    }),
  ).toBeVisible();
  const composer = page.getByRole('textbox', { name: 'Message Nuvo' });
  await composer.fill('Goal 1: Reduce panic attacks to one a week. What should I explore about her avoidance next session?');
  await composer.press('Enter');
  const answer = page.getByTestId('consult-answer').last();
  await expect(answer).toContainText('no AI model is configured');

  await answer.getByRole('button', { name: 'Save to next session', exact: true }).click();
  await expect(answer).toContainText('Saved 1 next-session item to Nora Lind.');
  await answer.getByRole('button', { name: 'Save to client plan', exact: true }).click();
  await expect(answer).toContainText('Saved to client profile with 1 goals.');
  await shot(page, 'consult');

  const tasks = JSON.stringify(await callAsPage(page, `/api/patient-tasks/${client.id}`));
  expect(tasks).toContain('Next session: Goal 1: Reduce panic attacks to one a week.');
  const plan = JSON.stringify(await callAsPage(page, `/api/treatment-plans/${client.id}`));
  expect(plan).toContain('Reduce panic attacks to one a week.');

  // Kept on the service: after a reload it is in the list and opens with its messages.
  await page.reload();
  const entry = page.getByTestId('consult-entry').first();
  await expect(entry).toContainText('Nora Lind');
  await expect(entry).toContainText('2 messages');
  await entry.getByRole('button').first().click();
  await expect(page.getByTestId('consult-question')).toContainText('Reduce panic attacks');
  await entry.getByRole('button', { name: 'Delete', exact: true }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Delete', exact: true }).click();
  await expect(page.getByTestId('consult-entry')).toHaveCount(0);
  await expect(page.getByTestId('consult-title')).toHaveText('New consult');
});

test('a research synthesis is generated on request, says what it cites, and is deleted; news says no feed is set', async ({ page }) => {
  const email = await newVerifiedClinician(page.request, 'Tomas', 'Reyes', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.goto('/briefs');
  await expect(page.getByText('No research synthesis yet', { exact: true })).toBeVisible();
  await page.getByRole('button', { name: 'Generate first synthesis', exact: true }).click();
  const card = page.getByTestId('brief-card');
  await expect(card).toHaveCount(1);
  await expect(card).toContainText('Latest');
  await expect(card).toContainText('Unread');
  await card.getByRole('button', { name: /Practice research synthesis/ }).click();
  await expect(card).toContainText('No literature search is connected to this service, so this synthesis cites no studies');
  await expect(card).not.toContainText('Unread');
  await shot(page, 'briefs');
  await card.getByRole('button', { name: 'Delete brief', exact: true }).click();
  await expect(card).toHaveCount(0);
  await page.reload();
  await expect(page.getByText('No research synthesis yet', { exact: true })).toBeVisible();

  await page.getByRole('tab', { name: 'Mental Health News', exact: true }).click();
  await page.getByRole('button', { name: 'Fetch news', exact: true }).click();
  await expect(page.getByRole('alert')).toHaveText('No news feed is configured for this service.');
});
