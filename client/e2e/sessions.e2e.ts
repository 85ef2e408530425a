import { expect, test, type Page } from '@playwright/test';
import { callAsPage, DEMO_PASSWORD, newCoupleCase, newVerifiedClinician, signIn } from './support';

async function newChart(page: Page, name: string): Promise<number> {
  return (await callAsPage<{ id: number }>(page, '/api/patients', { display_name: name, age: 41 })).id;
}

async function ownClinician(page: Page, first: string): Promise<void> {
  const email = await newVerifiedClinician(page.request, first, 'Okafor', DEMO_PASSWORD);
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);
}

const section = (page: Page, format: string, key: string) => page.getByTestId(`section-${format}-${key}`);

test('a SOAP note survives a reload mid-typing, is signed and locked, amended and exported', async ({ page }) => {
  await ownClinician(page, 'Ines');
  const chart = await newChart(page, 'Robin Okoye');
  await page.goto(`/patients/${chart}/sessions/new`);
  await section(page, 'SOAP', 'subjective').fill('Slept 5 hours most nights; sertraline 50 mg since 3/2; PHQ-9 = 14.');
  await section(page, 'SOAP', 'plan').fill('Sleep diary; review on Friday.');
  // Reload while the words are still only in the editor.
  await page.reload();
  await expect(page.getByTestId('stash-offer')).toBeVisible();
  await expect(section(page, 'SOAP', 'subjective')).toHaveValue('');
  await page.getByRole('button', { name: 'Restore' }).click();
  await expect(section(page, 'SOAP', 'subjective')).toHaveValue('Slept 5 hours most nights; sertraline 50 mg since 3/2; PHQ-9 = 14.');
  await expect(section(page, 'SOAP', 'plan')).toHaveValue('Sleep diary; review on Friday.');

  await page.getByRole('button', { name: 'Sign & Lock' }).click();

  // Single-note signing asks first, as batch signing does.

  await page.getByRole('dialog').getByRole('button', { name: 'Sign & Lock' }).click();
  await expect(page.getByTestId('lock-banner')).toContainText('Note signed & locked');
  await expect(page).toHaveURL(new RegExp(`/patients/${chart}/sessions/\\d+$`));
  await expect(section(page, 'SOAP', 'subjective')).toHaveAttribute('readonly', '');
  await expect(page.getByRole('button', { name: 'Save Draft' })).toHaveCount(0);
  // Signed: the stash is gone, so a reload offers nothing back.
  await page.reload();
  await expect(page.getByTestId('lock-banner')).toBeVisible();
  await expect(page.getByTestId('stash-offer')).toHaveCount(0);

  await page.getByRole('button', { name: 'Add amendment' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add amendment' });
  await dialog.getByRole('button', { name: 'Add amendment' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Amendment text is required.');
  await dialog.getByTestId('amendment-text').fill('Dose confirmed with the pharmacy: 50 mg.');
  await dialog.getByRole('textbox', { name: 'Reason (optional)' }).fill('Late entry');
  await dialog.getByRole('button', { name: 'Add amendment' }).click();
  await expect(page.getByTestId('amendments')).toContainText('Dose confirmed with the pharmacy: 50 mg.');
  await expect(page.getByTestId('amendments')).toContainText('Ines Okafor');

  const text = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export text' }).click();
  const saved = await text;
  expect(saved.suggestedFilename()).toMatch(/^Robin_Okoye_\d{4}_\d{2}_\d{2}\.txt$/);
  const body = await (await saved.createReadStream()).toArray();
  const exported = Buffer.concat(body).toString('utf8');
  // Wrapped at 52 columns, every number and dose kept.
  expect(exported).toContain('sertraline 50 mg since\n    3/2; PHQ-9 = 14.');
  expect(exported).toContain('Dose confirmed with the pharmacy: 50 mg.');
  // A signed note's export names who signed it.
  expect(exported).toContain('Signed electronically by');

  const pdf = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export PDF' }).click();
  expect((await pdf).suggestedFilename()).toMatch(/\.pdf$/);
});

test('the last keystrokes reach the service and the stash with no pause after typing', async ({ page }) => {
  await ownClinician(page, 'Noor');
  const words = 'Slept better; one panic attack on Tuesday, used the 4-7-8 breathing.';
  const cases: [string, (chart: number) => Promise<void>][] = [
    [
      'saved with Ctrl+S',
      async (chart) => {
        await page.keyboard.press('Control+S');
        await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));
      },
    ],
    [
      'signed',
      async () => {
        await page.getByRole('button', { name: 'Sign & Lock' }).click();
        // Single-note signing asks first, as batch signing does.
        await page.getByRole('dialog').getByRole('button', { name: 'Sign & Lock' }).click();
        await expect(page.getByTestId('lock-banner')).toContainText('Note signed & locked');
      },
    ],
    [
      'reloaded',
      async () => {
        await page.reload();
        await page.getByRole('button', { name: 'Restore' }).click();
        await expect(section(page, 'SOAP', 'subjective')).toHaveValue(words);
      },
    ],
  ];
  for (const [how, act] of cases) {
    const chart = await newChart(page, `Ari Lindqvist ${cases.findIndex(([name]) => name === how) + 1}`);
    await page.goto(`/patients/${chart}/sessions/new`);
    await section(page, 'SOAP', 'subjective').click();
    await page.keyboard.type(words);
    await act(chart);
    if (how === 'reloaded') continue;
    const [note] = await callAsPage<{ subjective: string }[]>(page, `/api/patients/${chart}/sessions`);
    expect(note?.subjective, how).toBe(words);
  }
});

test('risky words raise the banner; an edit of equal length is scanned again', async ({ page }) => {
  await ownClinician(page, 'Rafa');
  const chart = await newChart(page, 'Dana Whitfield');
  await page.goto(`/patients/${chart}/sessions/new`);
  const field = section(page, 'SOAP', 'subjective');
  await field.fill("Client describes a long week and says, in her words: I'm not suicidal, just exhausted.");
  await expect(page.getByText('Watching for risk language...'))
    .toBeVisible({ timeout: 6000 })
    .catch(() => undefined);
  await page.waitForTimeout(3000);
  await expect(page.getByTestId('risk-banner')).toHaveCount(0);
  await field.fill("Client describes a long week and says, in her words: I'm now suicidal, just exhausted.");
  await expect(page.getByTestId('risk-banner')).toContainText('Suicidal ideation');
  await expect(page.getByRole('button', { name: 'SAFE-T / C-SSRS' })).toBeVisible();
});

test('bulk signing three notes names the one it could not sign', async ({ page }) => {
  await ownClinician(page, 'Mina');
  const chart = await newChart(page, 'Theo Marsh');
  for (const subjective of ['Panic twice this week; practised breathing.', '', 'Worry log kept 5 of 7 days.']) {
    await callAsPage(page, `/api/patients/${chart}/sessions`, { note_format: 'SOAP', subjective });
  }
  await page.goto('/unsigned');
  await expect(page.getByTestId('unsigned-row')).toHaveCount(3);
  await page.getByRole('checkbox', { name: 'Select all' }).check();
  await page.getByTestId('bulk-sign').click();
  await page.getByRole('dialog').getByRole('button', { name: 'Sign & Lock' }).click();
  await expect(page.getByTestId('bulk-report')).toHaveText('2 note(s) signed.');
  await expect(page.getByTestId('bulk-failures')).toContainText('Theo Marsh');
  await expect(page.getByTestId('bulk-failures')).toContainText('Only notes with content can be signed here.');
  await expect(page.getByTestId('unsigned-row')).toHaveCount(1);
  await expect(page.getByTestId('unsigned-row')).toContainText('No text yet');
});

test('a trainee’s signed note waits for co-signature, is returned, corrected and co-signed', async ({ page, browser, baseURL }) => {
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  const chart = await newChart(page, 'Iris Calder');
  await page.goto(`/patients/${chart}/sessions/new`);
  await section(page, 'SOAP', 'subjective').fill('Client reports fewer arguments at home; used the time-out plan twice.');
  await page.getByRole('button', { name: 'Sign & Lock' }).click();
  // Single-note signing asks first, as batch signing does.
  await page.getByRole('dialog').getByRole('button', { name: 'Sign & Lock' }).click();
  await expect(page.getByTestId('lock-banner')).toContainText('Awaiting co-sign from Lena Ortiz');
  await expect(page.getByRole('button', { name: 'Add amendment' })).toHaveCount(0);
  const noteUrl = page.url();

  const other = await browser.newContext({ baseURL });
  const supervisor = await other.newPage();
  await signIn(supervisor, 'licensed@demo.nuvo.test');
  await expect(supervisor).not.toHaveURL(/\/login/);
  await supervisor.goto('/unsigned');
  const queue = supervisor.getByTestId('cosign-queue');
  await queue.getByTestId('cosign-row').filter({ hasText: 'Iris Calder' }).getByRole('button', { name: 'Review' }).click();
  const review = supervisor.getByRole('dialog', { name: 'Review for co-signature' });
  await expect(review).toContainText('fewer arguments at home');
  await review.getByRole('button', { name: 'Return for changes' }).click();
  await review.getByTestId('return-note').fill('Name the intervention you used.');
  await review.getByRole('button', { name: 'Return for changes' }).click();
  await expect(review).toBeHidden();

  await page.goto(noteUrl);
  await expect(page.getByTestId('lock-banner')).toContainText('Changes requested');
  await expect(page.getByTestId('lock-banner')).toContainText('Name the intervention you used.');
  await section(page, 'SOAP', 'objective').fill('Intervention: rehearsed the time-out plan with role play.');
  await page.getByRole('button', { name: 'Sign & Lock' }).click();
  // Single-note signing asks first, as batch signing does.
  await page.getByRole('dialog').getByRole('button', { name: 'Sign & Lock' }).click();
  await expect(page.getByTestId('lock-banner')).toContainText('Awaiting co-sign');

  await supervisor.reload();
  await queue.getByTestId('cosign-row').filter({ hasText: 'Iris Calder' }).getByRole('button', { name: 'Review' }).click();
  await supervisor.getByRole('dialog', { name: 'Review for co-signature' }).getByRole('button', { name: 'Co-sign' }).click();
  await page.reload();
  await expect(page.getByTestId('lock-banner')).toContainText('Co-signed by Lena Ortiz');
  await other.close();
});

test('a smart phrase is typed in, the note is checked against the rules, then converted to another format', async ({ page }) => {
  await ownClinician(page, 'Tomas');
  const chart = await newChart(page, 'Ada Mensah');
  await page.goto(`/patients/${chart}/sessions/new`);
  const subjective = section(page, 'SOAP', 'subjective');
  await subjective.click();
  await subjective.pressSequentially('Reports panic on the train twice. .deny');
  const picker = page.getByTestId('phrase-picker');
  await expect(picker.getByRole('option')).toHaveCount(1);
  await expect(picker).toContainText('Denies SI/HI');
  await subjective.press('Enter');
  await expect(picker).toHaveCount(0);
  await expect(subjective).toHaveValue(/^Reports panic on the train twice\. Client denies suicidal ideation, intent or plan/);
  // The caret sits after the phrase: what is typed next follows it.
  await subjective.pressSequentially(' Sleep 5 h.');
  await expect(subjective).toHaveValue(/Safety plan reviewed\. Sleep 5 h\.$/);
  await section(page, 'SOAP', 'objective').fill('Interoceptive exposure, 3 rounds; psychoeducation on the panic cycle.');
  await section(page, 'SOAP', 'assessment').fill('Fear 70/100 at start, 35/100 after round 3. Panic improving.');

  await page.getByRole('button', { name: 'Check note & source' }).click();
  const check = page.getByTestId('note-check');
  await expect(check).toContainText('Sections left empty');
  await expect(check).toContainText('Plan has no text.');
  await expect(check).toContainText('No diagnosis');
  await expect(check.locator('[data-severity="fail"]').first()).toContainText('✕');
  await expect(check).toContainText('No source was available to compare.');
  await expect(check).toContainText('Review aid, not legal advice.');

  await page.getByTestId('convert-note').click();
  await expect(page.getByTestId('convert-SOAP-standard')).toHaveCount(0);
  await page.getByTestId('convert-DAP-standard').click();
  await expect(page.getByTestId('format-switch').getByRole('radio', { name: 'DAP' })).toBeChecked();
  await expect(section(page, 'DAP', 'subjective')).toHaveValue(/Sleep 5 h\.\n\nInteroceptive exposure, 3 rounds/);
  await expect(section(page, 'DAP', 'assessment')).toHaveValue('Fear 70/100 at start, 35/100 after round 3. Panic improving.');
});

async function onlySessionId(page: Page, chart: number): Promise<number> {
  const sessions = await callAsPage<{ id: number }[]>(page, `/api/patients/${chart}/sessions`);
  expect(sessions).toHaveLength(1);
  return sessions[0]!.id;
}

test('a trainee’s ticked copy steps and reflection are kept when the note is reopened', async ({ page }) => {
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).toHaveURL(/\/t\/dashboard$/);
  const chart = await newChart(page, 'Noor Haddad');
  await page.goto(`/patients/${chart}/sessions/new`);
  await section(page, 'SOAP', 'subjective').fill('Reports two panic episodes this week, both on the bus; used paced breathing once.');
  const checklist = page.getByTestId('trainee-checklist');
  await checklist.getByLabel('Draft completed').check();
  await checklist.getByLabel('Risk/safety checked').check();
  await checklist.getByLabel('Private reflection').fill('Did I move to exposure too quickly?');
  await page.getByRole('button', { name: 'Save Draft' }).click();
  await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));

  await page.goto(`/patients/${chart}/sessions/${await onlySessionId(page, chart)}`);
  const reopened = page.getByTestId('trainee-checklist');
  await expect(reopened.getByLabel('Draft completed')).toBeChecked();
  await expect(reopened.getByLabel('Risk/safety checked')).toBeChecked();
  await expect(reopened.getByLabel('Reviewed by trainee')).not.toBeChecked();
  await expect(reopened.getByLabel('Private reflection')).toHaveValue('Did I move to exposure too quickly?');
});

test('a couple note keeps who was present and the provisional speaker map', async ({ page }) => {
  await ownClinician(page, 'Ruth');
  const chart = await newCoupleCase(page);
  await page.goto(`/patients/${chart}/sessions/new`);
  const unit = page.getByTestId('care-unit');
  await expect(unit.getByLabel('Sofia Alvarez')).toBeChecked();
  await expect(unit.getByLabel('Daniel Kim')).toBeChecked();
  await expect(unit).toContainText('Speaker labels are provisional until you confirm the chart mapping.');
  await unit.getByLabel('Speaker 1').click();
  await page.getByRole('option', { name: 'Daniel Kim' }).click();
  await unit.getByLabel('Speaker 2').click();
  await page.getByRole('option', { name: 'Sofia Alvarez' }).click();
  await section(page, 'SOAP', 'subjective').fill('Both partners describe a pursue-withdraw cycle around money.');
  await page.getByRole('button', { name: 'Save Draft' }).click();
  await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));

  const id = await onlySessionId(page, chart);
  const stored = await callAsPage<Record<string, string>>(page, `/api/patients/${chart}/sessions/${id}`);
  expect(JSON.parse(stored.speaker_map_json!)).toMatchObject({
    speaker_1: { label: 'Daniel Kim', confirmed: false },
    speaker_2: { label: 'Sofia Alvarez', confirmed: false },
  });
  expect(JSON.parse(stored.notes_json!).WORKSPACE).toMatchObject({ relationalModality: 'eft_couples' });

  await page.goto(`/patients/${chart}/sessions/${id}`);
  const reopened = page.getByTestId('care-unit');
  await expect(reopened.getByLabel('Speaker 1')).toHaveValue('Daniel Kim');
  await expect(reopened.getByLabel('Speaker 2')).toHaveValue('Sofia Alvarez');
  await expect(reopened.getByLabel('Speaker 3')).toHaveValue('Unmapped');
  await expect(reopened.getByLabel('Daniel Kim')).toBeChecked();
});

test('enrichment: a plan suggestion is added and a code accepted, and both are still there after saving and reopening', async ({
  page,
}) => {
  await ownClinician(page, 'Keiko');
  const chart = await newChart(page, 'Sam Ortega');
  const note = {
    note_format: 'SOAP',
    session_date: '2026-02-10',
    subjective: 'Client reports worry most days and trouble falling asleep; two panic attacks at work.',
    objective: 'Paced breathing practised in session; psychoeducation on the worry cycle.',
    assessment: 'Generalized anxiety with panic; sleep onset delayed by rumination.',
    plan: 'Worry period at 6 pm daily; sleep diary.',
  };
  const saved = await callAsPage<{ id: number }>(page, `/api/patients/${chart}/sessions`, note);
  await page.goto(`/patients/${chart}/sessions/${saved.id}`);
  await page.getByRole('tab', { name: 'Enrich' }).click();
  await page.getByRole('button', { name: 'Enrich Note, ICD-10, Risk Flags, Continuity' }).click();
  const panel = page.getByTestId('enrich-panel');
  const schedule = panel.getByTestId(/^suggestion-/).filter({ hasText: 'Schedule the next session and note its date.' });
  await schedule.getByRole('button', { name: 'Add to Plan' }).click();
  await expect(schedule).toContainText('Accepted');
  await expect(section(page, 'SOAP', 'plan')).toHaveValue(
    'Worry period at 6 pm daily; sleep diary.\nSchedule the next session and note its date.',
  );
  const code = panel
    .getByTestId(/^suggestion-/)
    .filter({ hasText: 'F41.1' })
    .first();
  await code.getByRole('button', { name: 'Accept' }).click();
  await expect(code).toContainText('Accepted');
  // A resource for the nights, picked from "/resource".
  const objective = section(page, 'SOAP', 'objective');
  await objective.click();
  await page.keyboard.press('End');
  await objective.pressSequentially(' /resource crisis text');
  await expect(page.getByTestId('phrase-picker').getByRole('option')).toHaveCount(1);
  await objective.press('Enter');

  await page.getByRole('button', { name: 'Save Draft' }).click();
  await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));
  await page.goto(`/patients/${chart}/sessions/${saved.id}`);
  await expect(section(page, 'SOAP', 'plan')).toHaveValue(/Schedule the next session and note its date\.$/);
  await expect(section(page, 'SOAP', 'objective')).toHaveValue(
    'Paced breathing practised in session; psychoeducation on the worry cycle. Resource shared: Crisis Text Line (text HOME to 741741) (Crisis Text Line), https://www.crisistextline.org/ ',
  );
  // Enriching again keeps the decisions already made.
  await page.getByRole('tab', { name: 'Enrich' }).click();
  await page.getByRole('button', { name: 'Enrich Note, ICD-10, Risk Flags, Continuity' }).click();
  await expect(
    page
      .getByTestId('enrich-panel')
      .getByTestId(/^suggestion-/)
      .filter({ hasText: 'F41.1' })
      .first(),
  ).toContainText('Accepted');
});
