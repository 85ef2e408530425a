import { expect, test, type Page } from '@playwright/test';
import { callAsPage, signIn } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;

async function shoot(page: Page, name: string) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png`, fullPage: true });
}

// Both walks use the demo trainee and the supervisor's queue.
test.describe.configure({ mode: 'serial' });

test('a trainee queues a question, the supervisor answers through the link, the trainee reads it', async ({ page, browser, baseURL }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  await page.goto('/t/supervision');
  await expect(page.getByRole('heading', { name: 'Supervision notebook' })).toBeVisible();
  // The demo notebook opens on a client with open work.
  await expect(page.getByTestId('open-item').first()).toBeVisible();
  await expect(page.getByTestId('action-item').filter({ hasText: 'Overdue' })).not.toHaveCount(0);
  await shoot(page, 'notebook');

  await page.getByRole('combobox', { name: 'Client or topic' }).click();
  await page.getByRole('option', { name: /^General \(no client\)/ }).click();
  const question = 'How do I raise a fee change with a long-term client?';
  await page.getByRole('textbox', { name: 'Quick one-line question' }).fill(question);
  await page.getByRole('button', { name: 'Add question' }).click();
  await expect(page.getByTestId('open-item').filter({ hasText: question })).toBeVisible();

  const share = page.getByRole('region', { name: 'Share with my supervisor' });
  await share.getByRole('textbox', { name: 'Supervisor name' }).fill('Dr. Lena Ortiz');
  await share.getByRole('button', { name: 'Copy link' }).click();
  const link = (await share.getByTestId('share-url').textContent()) ?? '';
  expect(link).toMatch(/\/supervision-share\/[\w-]+$/);
  await expect(share.getByTestId('share-link')).not.toHaveCount(0);

  // The supervisor has no account here: a fresh browser without a session.
  const outside = await browser.newContext({ baseURL });
  const supervisor = await outside.newPage();
  await supervisor.setViewportSize({ width: 1280, height: 900 });
  await supervisor.goto(new URL(link).pathname);
  await expect(supervisor.getByText('Supervision questions')).toBeVisible();
  await expect(supervisor.getByRole('textbox', { name: 'Your name' })).toHaveValue('Dr. Lena Ortiz');
  const card = supervisor.getByTestId('shared-question').filter({ hasText: question });
  await expect(card).toBeVisible();
  // Clients appear as initials only.
  await expect(supervisor.getByTestId('shared-question').first()).not.toContainText('Client #');
  await shoot(supervisor, 'share-page');
  const answer = 'Name the change a month ahead, in session, and put it in writing.';
  await card.getByRole('textbox', { name: 'Type a reply…' }).fill(answer);
  await card.getByRole('button', { name: 'Send reply' }).click();
  await expect(card.getByRole('status')).toHaveText('Reply sent — it will appear in their supervision notes.');

  await page.reload();
  await page.getByRole('combobox', { name: 'Client or topic' }).click();
  await page.getByRole('option', { name: /^General \(no client\)/ }).click();
  const entry = page.getByTestId('discussion-entry').filter({ hasText: answer });
  await expect(entry).toContainText('Reply from Dr. Lena Ortiz');

  // Once revoked, the link opens nothing.
  await share.getByTestId('share-link').first().getByRole('button', { name: 'Revoke' }).click();
  await supervisor.reload();
  await expect(supervisor.getByTestId('share-error')).toContainText('This link is no longer available');
  await expect(supervisor.getByTestId('share-error')).toContainText('Ask your supervisee for a new link.');
  await shoot(supervisor, 'share-page-revoked');
  await outside.close();
});

test('a supervisor co-signs one supervisee note and returns another', async ({ page, browser, baseURL }) => {
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  const notes: Record<string, number> = {};
  for (const name of ['Noor Castellano', 'Wes Adeyemi']) {
    const chart = (await callAsPage<{ id: number }>(page, '/api/patients', { display_name: name, age: 29 })).id;
    notes[name] = (
      await callAsPage<{ id: number }>(page, `/api/patients/${chart}/sessions`, {
        note_format: 'SOAP',
        subjective: `${name.split(' ')[0]} reports steadier sleep and fewer panic episodes this week.`,
        signed_at: 'now',
      })
    ).id;
  }

  const other = await browser.newContext({ baseURL });
  const supervisor = await other.newPage();
  await signIn(supervisor, 'licensed@demo.nuvo.test');
  await expect(supervisor).not.toHaveURL(/\/login/);
  await supervisor.goto('/unsigned');
  const queue = supervisor.getByTestId('cosign-queue');
  const review = supervisor.getByRole('dialog', { name: 'Review for co-signature' });

  await queue.getByTestId('cosign-row').filter({ hasText: 'Noor Castellano' }).getByRole('button', { name: 'Review' }).click();
  await expect(review).toContainText('Noor reports steadier sleep');
  await review.getByRole('button', { name: 'Co-sign' }).click();
  await expect(review).toBeHidden();

  await queue.getByTestId('cosign-row').filter({ hasText: 'Wes Adeyemi' }).getByRole('button', { name: 'Review' }).click();
  await expect(review).toContainText('Wes reports steadier sleep');
  await review.getByRole('button', { name: 'Return for changes' }).click();
  await review.getByTestId('return-note').fill('Add the interventions you used.');
  await review.getByRole('button', { name: 'Return for changes' }).click();
  await expect(review).toBeHidden();
  await expect(queue.getByTestId('cosign-row').filter({ hasText: /Noor Castellano|Wes Adeyemi/ })).toHaveCount(0);

  const states = await callAsPage<{ sessions: { id: number; cosign_status: string }[] }>(page, '/api/sessions/unsigned');
  expect(states.sessions.find((row) => row.id === notes['Wes Adeyemi'])?.cosign_status).toBe('rejected');
  expect(states.sessions.some((row) => row.id === notes['Noor Castellano'])).toBe(false);
  await other.close();
});
