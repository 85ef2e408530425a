import { expect, test, type Page } from '@playwright/test';
import { signIn } from './support';

const LICENSED = 'licensed@demo.nuvo.test';
const TRAINEE = 'trainee@demo.nuvo.test';

async function newClient(page: Page, email: string, fields: Record<string, unknown> = {}): Promise<number> {
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);
  const created = await page.request.post('/api/patients', {
    headers: { origin: new URL(page.url()).origin },
    data: { display_name: 'Robin Vale', age: 34, ...fields },
  });
  expect(created.ok(), await created.text()).toBe(true);
  return ((await created.json()) as { id: number }).id;
}

async function openSafety(page: Page, id: number) {
  await page.goto(`/patients/${id}?tab=safety`);
  const tab = page.getByTestId('safety-tab');
  await expect(tab).toBeVisible();
  return tab;
}

/** Nothing about risk reaches the address bar or the window title. */
async function expectNoRiskOutside(page: Page) {
  expect(new URL(page.url()).search).toMatch(/^(\?tab=safety)?$/);
  expect(await page.title()).not.toMatch(/risk|suicid|crisis|safety|harm/i);
}

test('set and change a risk level, then see the history', async ({ page }) => {
  const id = await newClient(page, LICENSED);
  const tab = await openSafety(page, id);
  await expect(tab.getByTestId('not-triaged')).toHaveText('Not yet triaged');
  await tab.getByRole('button', { name: 'Set risk level' }).click();
  await tab.getByRole('radio', { name: 'Moderate' }).check();
  await expect(tab.getByTestId('level-form')).toContainText('1-2 contacts/week');
  await tab.getByRole('textbox', { name: 'Rationale' }).fill('Method named, no intent or plan.');
  await tab.getByRole('button', { name: 'Record risk level' }).click();
  await expect(tab.getByTestId('level-badge').first()).toHaveText('Moderate risk');
  await tab.getByRole('button', { name: 'Re-triage' }).click();
  await tab.getByRole('radio', { name: 'High' }).check();
  await tab.getByRole('textbox', { name: 'Rationale' }).fill('Intent endorsed today.');
  await tab.getByRole('button', { name: 'Record risk level' }).click();
  await expect(tab.getByTestId('level-badge').first()).toHaveText('High risk');
  await tab.getByRole('button', { name: /Show history/ }).click();
  await expect(tab.getByTestId('level-history').getByRole('row')).toHaveCount(2);
  await expectNoRiskOutside(page);
});

test('a failed save keeps the form and its text', async ({ page }) => {
  const id = await newClient(page, LICENSED);
  const tab = await openSafety(page, id);
  await page.route('**/api/crisis/risk-levels', (route) =>
    route.request().method() === 'POST' ? route.fulfill({ status: 503, body: '{"error":"Service is busy."}' }) : route.fallback(),
  );
  await tab.getByRole('button', { name: 'Set risk level' }).click();
  await tab.getByRole('radio', { name: 'Low' }).check();
  await tab.getByRole('textbox', { name: 'Rationale' }).fill('Kept after a failure.');
  await tab.getByRole('button', { name: 'Record risk level' }).click();
  await expect(tab.getByRole('alert').filter({ hasText: 'Service is busy.' })).toBeVisible();
  await expect(tab.getByRole('textbox', { name: 'Rationale' })).toHaveValue('Kept after a failure.');
  await expect(tab.getByTestId('not-triaged')).toBeVisible();
});

test('complete a SAFE-T from a high C-SSRS and see the suggestion', async ({ page }) => {
  const id = await newClient(page, LICENSED);
  const screened = await page.request.post('/api/assessments', {
    headers: { origin: new URL(page.url()).origin },
    data: {
      patient_id: id,
      template_type: 'cssrs',
      responses: [1, 1, 1, 1, 0, 0].map((value, i) => ({ questionId: `cssrs_${i + 1}`, value })),
    },
  });
  expect(screened.ok()).toBe(true);
  const tab = await openSafety(page, id);
  await expect(tab.getByTestId('risk-suggestion')).toContainText(/Latest C-SSRS \(.+\) suggests high risk\./);
  await tab.getByRole('button', { name: 'Use suggestion' }).click();
  await expect(tab.getByRole('textbox', { name: 'Rationale' })).toHaveValue('Auto-suggested from C-SSRS (Active with plan/intent).');
  await tab.getByRole('button', { name: 'Cancel' }).click();

  await tab.getByRole('button', { name: 'SAFE-T' }).click();
  const form = tab.getByTestId('safe-t-form');
  await form.getByTestId('ideation-current_thoughts').getByText('No', { exact: true }).click();
  await expect(form.getByText(/skipped because the "actual thoughts" question was answered No/)).toBeVisible();
  await form.getByTestId('ideation-intent_with_plan').getByText('Yes', { exact: true }).click();
  await expect(form.getByTestId('computed-level')).toHaveText('Computed from ideation/behavior: high risk. Confirm or override below.');
  await form.getByRole('textbox', { name: 'Clinical note' }).fill('Plan and intent; means removed with family.');
  await form.getByRole('button', { name: 'Save SAFE-T' }).click();
  await expect(tab.getByTestId('safe-t-saved')).toHaveText('Saved · Risk Level set to high.');
  await expect(tab.getByTestId('safe-t-latest')).toContainText('5. Intent with plan');
  await tab.getByRole('button', { name: 'Risk Level' }).click();
  await expect(tab.getByTestId('level-badge').first()).toHaveText('High risk');
});

test('write and review a bilingual safety plan for a 17-year-old, then print it', async ({ page }) => {
  const id = await newClient(page, LICENSED, { age: 17 });
  const tab = await openSafety(page, id);
  await tab.getByRole('button', { name: 'Safety Plan' }).click();
  const panel = tab.getByTestId('safety-plan-panel');
  await expect(panel.getByTestId('crisis-lines')).toContainText('Call or text 988');
  await panel.getByRole('button', { name: 'Start safety plan' }).click();
  await expect(panel.getByTestId('caretaker-section')).toBeVisible();
  await panel.getByText('ES', { exact: true }).click();
  await expect(panel.getByTestId('crisis-lines')).toContainText('Llame o escriba al 988');
  await panel.getByRole('checkbox', { name: 'Triste' }).check();
  await panel.getByRole('textbox', { name: 'Razones por las que quiero vivir' }).fill('Mi hermana <b>Lía</b>');
  await panel.getByRole('textbox', { name: 'Nombre del padre/madre/la persona que lo cuida' }).fill('Marta Vale');
  await panel.getByRole('button', { name: 'Guardar plan de seguridad' }).click();
  await expect(panel.getByTestId('plan-read')).toContainText('Mi hermana <b>Lía</b>');
  await expect(panel.getByTestId('plan-subtitle')).toContainText('aún no revisado');
  await panel.getByRole('button', { name: 'Marcar como revisado' }).click();
  await expect(panel.getByTestId('plan-subtitle')).toContainText('revisado');
  await expect(panel.getByTestId('plan-subtitle')).not.toContainText('aún no');

  await panel.getByRole('button', { name: 'Print view' }).click();
  const printable = page.getByTestId('plan-printable');
  await expect(printable).toContainText('Plan de Seguridad');
  await page.getByRole('switch', { name: 'English and Spanish side by side' }).click();
  await expect(printable).toContainText('Safety Plan');
  await expect(printable).toContainText('Sad');
  const download = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Download PDF' }).click();
  expect((await download).suggestedFilename()).toBe('safety-plan.pdf');
  await expectNoRiskOutside(page);
});

test('a new plan for an 18-year-old starts without the caretaker section', async ({ page }) => {
  const id = await newClient(page, LICENSED, { age: 18 });
  await page.goto(`/patients/${id}/safety-plan`);
  await expect(page.getByText('Robin Vale')).toBeVisible();
  await page.getByRole('button', { name: 'Start safety plan' }).click();
  await expect(page.getByTestId('plan-form')).toBeVisible();
  await expect(page.getByTestId('caretaker-section')).toHaveCount(0);
});

async function runWorkflowToSafetyPlan(tab: ReturnType<Page['getByTestId']>) {
  await tab.getByRole('button', { name: 'Crisis Workflow' }).click();
  await expect(tab.getByText('No open crisis workflow.')).toBeVisible();
  await tab.getByRole('button', { name: 'Start crisis workflow' }).click();
  await tab.getByRole('button', { name: 'SAFE-T done → confirm risk level' }).click();
  await tab.getByRole('button', { name: 'Risk level set → build safety plan' }).click();
}

test('a trainee runs a crisis workflow to resolution only after supervisor sign-off', async ({ page }) => {
  const id = await newClient(page, TRAINEE);
  const tab = await openSafety(page, id);
  await runWorkflowToSafetyPlan(tab);
  await expect(tab.getByText(/→ supervisor sign-off → follow-up/)).toHaveCount(0);
  await tab.getByRole('button', { name: 'Safety plan done → supervisor sign-off' }).click();
  await expect(tab.getByTestId('supervisor-stage')).toContainText('Supervisor sign-off required');

  const state = (await (await page.request.get(`/api/crisis/workflow/${id}`)).json()) as { workflow: { id: number } };
  const early = await page.request.post(`/api/crisis/workflow/${state.workflow.id}/resolve`, {
    headers: { origin: new URL(page.url()).origin },
  });
  expect(early.status()).toBe(409);
  expect(await early.json()).toMatchObject({ code: 'supervisor_review_required' });

  await tab.getByRole('textbox', { name: 'Supervisor name' }).fill('Dr. Maya Brooks');
  await tab.getByRole('button', { name: 'Record supervisor sign-off' }).click();
  await expect(tab.getByText(/✓ Reviewed by Dr\. Maya Brooks on/)).toBeVisible();
  await tab.getByRole('button', { name: '+ Create follow-up task' }).click();
  await expect(tab.getByText('✓ Follow-up task created.')).toBeVisible();
  await tab.getByRole('button', { name: 'Resolve crisis workflow' }).click();
  await expect(tab.getByText(/Last crisis workflow resolved/)).toBeVisible();
});

test('a licensed clinician skips the supervisor stage', async ({ page }) => {
  const id = await newClient(page, LICENSED);
  const tab = await openSafety(page, id);
  await runWorkflowToSafetyPlan(tab);
  await expect(tab.getByTestId('stage-chips')).not.toContainText('Supervisor');
  await tab.getByRole('button', { name: 'Safety plan done → follow-up' }).click();
  await tab.getByRole('button', { name: 'Resolve crisis workflow' }).click();
  await expect(tab.getByText(/Last crisis workflow resolved/)).toBeVisible();
});

test('a workflow stage does not advance when its save fails', async ({ page }) => {
  const id = await newClient(page, LICENSED);
  const tab = await openSafety(page, id);
  await tab.getByRole('button', { name: 'Crisis Workflow' }).click();
  await tab.getByRole('button', { name: 'Start crisis workflow' }).click();
  await page.route('**/api/crisis/workflow/*/advance', (route) => route.abort());
  await tab.getByRole('button', { name: 'SAFE-T done → confirm risk level' }).click();
  await expect(tab.getByRole('alert').filter({ hasText: 'Could not update workflow' })).toBeVisible();
  await expect(tab.locator('[data-current]')).toHaveText('Screen');
});

test('the danger screen works signed out with every item unsure, keeps answers on a failed submit and stores nothing', async ({ page }) => {
  await page.goto('/lethality-screen');
  await expect(page.getByText('Lethality Assessment · Maryland Model')).toBeVisible();
  await expect(page.getByTestId('remaining')).toHaveText('11 questions remaining.');
  const unsure = page.getByText('Unsure / not answered', { exact: true });
  for (let i = 0; i < 11; i += 1) await unsure.nth(i).click();
  await expect(page.getByTestId('remaining')).toHaveText('All questions answered, ready to submit.');

  let calls = 0;
  await page.route('**/api/public/lethality-screen', (route) => {
    calls += 1;
    return calls === 1 ? route.fulfill({ status: 502, body: '' }) : route.fallback();
  });
  await page.getByRole('button', { name: 'See my result' }).click();
  await expect(page.getByRole('alert').filter({ hasText: 'Submit failed' })).toBeVisible();
  await expect(page.getByTestId('remaining')).toHaveText('All questions answered, ready to submit.');
  await page.getByRole('button', { name: 'See my result' }).click();
  await expect(page.getByTestId('danger-result')).toContainText('The screen is below the high-danger threshold.');
  await expect(page.getByTestId('danger-result')).toContainText('Talk to someone right now');

  const stored = await page.evaluate(() => ({ local: localStorage.length, session: sessionStorage.length }));
  expect(stored).toEqual({ local: 0, session: 0 });
  expect(await page.context().cookies()).toEqual([]);
  await page.getByRole('button', { name: 'Take the screen again' }).click();
  await expect(page.getByTestId('remaining')).toHaveText('11 questions remaining.');
});

test('the acuity board lists the demo caseload and opens a chart', async ({ page }) => {
  await signIn(page, LICENSED);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/acuity');
  const board = page.getByTestId('acuity-board');
  await expect(board.getByTestId('acuity-item').first()).toBeVisible();
  await expect(board.getByText('High acuity')).toBeVisible();
  await board.getByTestId('acuity-item').first().click();
  await expect(page).toHaveURL(/\/patients\/\d+$/);
});
