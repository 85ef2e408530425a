import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page, type Route } from '@playwright/test';
import { FAKE_MICROPHONE, withSpeechService } from './speech';
import { callAsPage, newCoupleCase, newVerifiedClinician, signIn } from './support';

const PASSWORD = 'scribe-e2e-password-1';
const RECAP = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'session-recap.wav');

// --- dictation through the browser's microphone ------------------------------------------------

// What the speech service stand-in hears in every recording.
const DICTATED =
  'Client reported sleeping six hours most nights and less worry before work. ' +
  'We practiced paced breathing and reviewed the thought record. ' +
  'Plan: continue the sleep log and meet again next week.';

test.use(FAKE_MICROPHONE);

// The same words as two voices, as a speech service that tells voices apart answers them.
const TURNS = [
  { speaker: 'spk_0', text: 'Client reported sleeping six hours most nights and less worry before work.' },
  { speaker: 'spk_1', text: 'We practiced paced breathing and reviewed the thought record.' },
  { speaker: 'spk_1', text: 'Plan: continue the sleep log and meet again next week.' },
];

test.beforeEach(async ({ page, request }) => {
  const email = await newVerifiedClinician(request, 'Rosa', 'Scribe', PASSWORD);
  await signIn(page, email, PASSWORD);
  await expect(page).toHaveURL(/dashboard/);
});

/**
 * Uploads go in small pieces here, and the connection drops twice: once after the service took a
 * piece (the answer is lost) and once before it did. The page must resume and finish anyway.
 */
async function dropConnectionMidway(page: Page): Promise<{ dropped: () => number }> {
  let pieces = 0;
  let dropped = 0;
  await page.route('**/api/ai/audio-uploads', async (route: Route) => {
    const response = await route.fetch();
    const body = (await response.json()) as Record<string, unknown>;
    await route.fulfill({ response, json: { ...body, chunk_bytes: 4096 } });
  });
  await page.route('**/api/ai/audio-uploads/*?offset=*', async (route: Route) => {
    pieces += 1;
    if (pieces === 2) {
      await route.fetch();
      dropped += 1;
      return route.abort('connectionreset');
    }
    if (pieces === 3) {
      dropped += 1;
      return route.abort('connectionreset');
    }
    return route.continue();
  });
  return { dropped: () => dropped };
}

test('typed notes become a streamed draft, are checked against their source, and are saved to a new chart', async ({ page }) => {
  await page.goto('/workspace');
  // Every button's words show whole in the form's narrow column.
  const template = page.getByRole('button', { name: 'Learn a note template' });
  expect(await template.evaluate((el) => [el, ...el.querySelectorAll('span')].every((e) => e.scrollWidth <= e.clientWidth))).toBe(true);
  await page.getByRole('textbox', { name: 'First name' }).fill('Imani');
  await page.getByRole('textbox', { name: 'Last name' }).fill('Okafor');
  await page
    .getByRole('textbox', { name: 'Session notes' })
    .fill('Client reported two panic attacks at work. We practiced paced breathing. Client rated anxiety 6 of 10. Plan: keep a panic log.');
  await page.getByTestId('generate').click();
  const documentation = page.getByRole('textbox', { name: 'Documentation' });
  await expect(documentation).toHaveValue(/Subjective: Client reported two panic attacks at work\./);

  // An added claim with a number the notes never gave is flagged against the source.
  await documentation.fill(`${await documentation.inputValue()}\nClient slept 9 hours.`);
  await page.getByRole('button', { name: 'Review against source' }).click();
  const check = page.getByTestId('source-check');
  await expect(check).toContainText('Source-grounded review');
  await expect(check).toContainText('Compared with typed session source');
  await expect(check).toHaveAttribute('data-tone', 'red');
  await expect(check).toContainText('Client slept 9 hours.');

  await page.getByTestId('save-note').click();
  await expect(page).toHaveURL(/\/patients\/\d+/);
  await page.getByRole('tab', { name: 'Sessions' }).click();
  await expect(page.getByText('Client rated anxiety 6 of 10.').first()).toBeVisible();

  // Saved means the draft is gone: the workspace opens empty.
  await page.goto('/workspace');
  await expect(page.getByRole('textbox', { name: 'Session notes' })).toHaveValue('');
  await expect(page.getByTestId('draft-restored')).toHaveCount(0);
});

test('an intake document fills the intake form, asks before replacing typed text, and its mental status reaches the draft', async ({
  page,
}) => {
  await page.goto('/workspace');
  await page.getByText('Intake / First Session').click();
  const problem = page.getByRole('textbox', { name: 'Presenting problem' });
  await problem.fill('Trouble sleeping.');
  const intake = [
    'NEW CLIENT INTAKE',
    'Name: Jordan Rivera',
    'Gender: Nonbinary',
    'Referred by: my primary care physician',
    'Lives with: roommates',
    'Presenting problem: Panic attacks at work since March.',
    '[x] Anxiety',
    '[ ] Depressed mood',
    'Mood: anxious',
    'Affect: constricted',
  ].join('\n');
  await page
    .locator('input[type=file][accept*=".docx"]')
    .setInputFiles({ name: 'intake.txt', mimeType: 'text/plain', buffer: Buffer.from(intake) });

  // The typed presenting problem is only replaced when the clinician says so.
  const dialog = page.getByRole('dialog', { name: 'You already wrote in some of these fields' });
  await expect(dialog).toContainText('Trouble sleeping.');
  await dialog.getByRole('button', { name: 'Keep what I typed' }).click();
  await expect(page.getByRole('status')).toContainText('Kept what you had typed in: Presenting problem.');
  await expect(problem).toHaveValue('Trouble sleeping.');
  await expect(page.getByRole('textbox', { name: 'First name' })).toHaveValue('Jordan');
  await expect(page.getByRole('combobox', { name: 'Gender' })).toHaveValue('Nonbinary');
  await expect(page.getByRole('combobox', { name: 'Referral source' })).toHaveValue('Physician / psychiatrist');
  await expect(page.getByRole('combobox', { name: 'Living situation' })).toHaveValue('With roommates');
  await expect(page.getByRole('checkbox', { name: 'Anxiety', exact: true })).toBeChecked();
  // A tick with no checklist heading over it is a symptom, not also a reason for therapy.
  await expect(page.getByRole('checkbox', { name: 'Anxiety or worry' })).not.toBeChecked();
  await expect(page.getByRole('checkbox', { name: 'Depressed mood' })).not.toBeChecked();
  await expect(page.getByRole('combobox', { name: 'Mood' })).toHaveValue('Anxious');
  await expect(page.getByTestId('extracted-text')).toContainText('Text read from intake.txt');

  await page.getByTestId('generate').click();
  const note = page.getByRole('textbox', { name: 'Biopsychosocial' });
  await expect(note).toHaveValue(/Mental status: Appearance Not assessed; .*Affect Constricted; Mood Anxious;/);
  await expect(note).not.toHaveValue(/unremarkable|within normal/i);
});

test('a draft survives a reload in the middle of generation', async ({ page }) => {
  await page.goto('/workspace');
  const notes = 'Client described conflict with her sister. We explored boundaries. Plan: practice one assertive request.';
  await page.getByRole('textbox', { name: 'Session notes' }).fill(notes);
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/api/ai/workspace', async (route) => {
    await held;
    await route.abort('connectionreset').catch(() => undefined);
  });
  await page.getByTestId('generate').click();
  await expect(page.getByTestId('streaming')).toBeVisible();
  await page.reload();
  release();
  await page.unroute('**/api/ai/workspace');
  await expect(page.getByTestId('draft-restored')).toContainText('Draft restored from your last session.');
  await expect(page.getByRole('textbox', { name: 'Session notes' })).toHaveValue(notes);
  await page.getByTestId('generate').click();
  await expect(page.getByRole('textbox', { name: 'Documentation' })).toHaveValue(/Plan: practice one assertive request\./);
});

test('a failed generation keeps the input and says so', async ({ page }) => {
  await page.goto('/workspace');
  await page.getByRole('textbox', { name: 'Session notes' }).fill('Client was tearful about the move.');
  await page.route('**/api/ai/workspace', (route) =>
    route.fulfill({
      status: 200,
      contentType: 'text/event-stream',
      body: 'data: {"heartbeat":true}\n\ndata: {"error":"The AI service took too long to answer. Try again in a moment."}\n\n',
    }),
  );
  await page.getByTestId('generate').click();
  await expect(page.getByRole('alert')).toContainText(
    'The AI service took too long to answer. Try again in a moment. Your notes are kept.',
  );
  await expect(page.getByRole('textbox', { name: 'Session notes' })).toHaveValue('Client was tearful about the move.');
});

test('five seconds of microphone audio upload through a dropped connection; unknown audio is refused plainly', async ({ page }) => {
  const network = await dropConnectionMidway(page);
  let started = 0;
  // Counted by the service's answers: a request refused for an expired token is sent again.
  page.on('response', (response) => {
    if (response.status() === 201 && /\/api\/ai\/audio-uploads$/.test(response.url())) started += 1;
  });
  await page.goto('/workspace');
  await page.getByText('Live session', { exact: true }).click();
  await page.getByRole('button', { name: 'Start recording' }).click();
  await expect(page.getByTestId('level-meter')).toBeVisible();
  await expect(page.getByTestId('elapsed')).toHaveText('0:05', { timeout: 10_000 });
  await page.getByRole('button', { name: 'Stop & transcribe' }).click();
  // The fake microphone's tone is no recording the stand-in knows: it says so rather than invent words.
  await expect(page.getByRole('alert')).toContainText('No speech service configured.', { timeout: 20_000 });
  expect(network.dropped()).toBe(2);
  // The recording stays on the page; trying again asks the service with the copy it holds.
  await expect(page.getByTestId('kept-recording')).toContainText('Your recording is kept on this page.');
  const retried = page.waitForResponse((response) => /\/api\/ai\/audio-uploads\/\w+\/import$/.test(response.url()));
  await page.getByRole('button', { name: 'Try again' }).click();
  expect((await retried).status()).toBe(503);
  await expect(page.getByRole('alert')).toContainText('No speech service configured.');
  await expect(page.getByTestId('kept-recording')).toBeVisible();
  expect(started).toBe(1);
});

test('the Scribe keeps a recording the speech service could not take, until the clinician lets it go', async ({ page }) => {
  // No call is shared here: the Scribe records the microphone alone.
  await page.addInitScript(() => {
    navigator.mediaDevices.getDisplayMedia = () => Promise.reject(new DOMException('Not shared', 'NotAllowedError'));
  });
  await page.goto('/scribe');
  await page.getByLabel('I confirm this client consented to having this session recorded for documentation.').check();
  await page.getByRole('button', { name: 'Start scribing' }).click();
  await expect(page.getByText('Recording mic only (the client’s call audio was not shared).')).toBeVisible();
  await expect(page.getByTestId('elapsed')).toHaveText('0:02', { timeout: 10_000 });
  await page.getByRole('button', { name: 'Stop & draft note' }).click();
  await expect(page.getByRole('alert')).toContainText('No speech service configured.', { timeout: 20_000 });
  const kept = page.getByTestId('kept-recording');
  await expect(kept).toContainText('Your recording is kept on this page.');
  // The access token may run out while the draft was tried: the page then refreshes and sends the
  // discard again, and that answer is the one that counts.
  const discarded = page.waitForResponse(
    (response) =>
      response.request().method() === 'DELETE' && /\/api\/ai\/audio-uploads\/\w+$/.test(response.url()) && response.status() !== 401,
  );
  await kept.getByRole('button', { name: 'Discard recording' }).click();
  expect((await discarded).status()).toBe(204);
  await expect(kept).toHaveCount(0);
});

test('an uploaded recording resumes after a dropped connection and becomes a draft', async ({ page }) => {
  const network = await dropConnectionMidway(page);
  await page.goto('/workspace');
  await page.getByText('Upload audio', { exact: true }).click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Choose an audio file' }).click();
  await (await chooser).setFiles(RECAP);
  await expect(page.getByRole('textbox', { name: 'Session notes' })).toHaveValue(/Client reported sleeping better this week/, {
    timeout: 20_000,
  });
  expect(network.dropped()).toBe(2);
  await page.getByTestId('generate').click();
  await expect(page.getByRole('textbox', { name: 'Documentation' })).toHaveValue(/We practiced paced breathing/);
});

const withSpeech = withSpeechService(DICTATED, TURNS);

withSpeech.describe('dictation', () => {
  withSpeech(
    'a couple’s uploaded recording comes back with its speakers separated, and the names given are saved as its speaker map',
    async ({ page, speech }) => {
      const chart = await newCoupleCase(page);
      await page.goto(`/workspace?new=1&patient=${chart}`);
      await page.getByRole('combobox', { name: 'Case type' }).click();
      await page.getByRole('option', { name: 'Couple' }).click();
      await page.getByText('Upload audio', { exact: true }).click();
      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Choose an audio file' }).click();
      await (await chooser).setFiles({ name: 'couple.webm', mimeType: 'audio/webm', buffer: Buffer.alloc(4096, 7) });
      await expect(page.getByText('Audio transcribed with speaker separation.', { exact: false })).toBeVisible({ timeout: 20_000 });
      // Asked for the answer that carries the voices, not plain text that happens to.
      expect(speech.recordings.at(-1)?.format).toBe('diarized_json');
      const transcript = page.getByRole('textbox', { name: 'Transcript' });
      await expect(transcript).toHaveValue(
        'Speaker 1: Client reported sleeping six hours most nights and less worry before work.\n' +
          'Speaker 2: We practiced paced breathing and reviewed the thought record. Plan: continue the sleep log and meet again next week.',
      );
      // A correction typed into the transcript survives passing through a label and renaming another.
      await transcript.fill((await transcript.inputValue()).replace('six hours', 'seven hours'));
      const second = page.getByRole('textbox', { name: 'Speaker 2 name', exact: true });
      await second.focus();
      await second.blur();
      await expect(transcript).toHaveValue(/sleeping seven hours/);
      const first = page.getByRole('textbox', { name: 'Speaker 1 name', exact: true });
      await first.fill('Partner A');
      await first.blur();
      await expect(transcript).toHaveValue(/^Partner A: Client reported sleeping seven hours/);
      await expect(transcript).toHaveValue(/\nSpeaker 2: We practiced/);
      await page.getByRole('combobox', { name: 'Speaker 2 chart' }).click();
      await page.getByRole('option', { name: 'Daniel Kim' }).click();

      await page.getByTestId('generate').click();
      await expect(page.getByRole('textbox', { name: 'Documentation' })).not.toHaveValue('');
      await page.getByTestId('save-note').click();
      await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));
      const [session] = await callAsPage<{ id: number }[]>(page, `/api/patients/${chart}/sessions`);
      const stored = await callAsPage<Record<string, string>>(page, `/api/patients/${chart}/sessions/${session!.id}`);
      const daniel = JSON.parse(stored.speaker_map_json!).speaker_2.patient_id as number;
      expect(JSON.parse(stored.speaker_map_json!)).toEqual({
        speaker_1: { patient_id: null, label: 'Partner A', confirmed: false },
        speaker_2: { patient_id: daniel, label: 'Speaker 2', confirmed: false },
      });
      expect(JSON.parse(stored.present_member_ids_json!)).toEqual([daniel]);
    },
  );

  withSpeech('a dictated recap from the microphone fills the note’s sections and is saved with it', async ({ page, speech }) => {
    // Signed in on this service by the file's beforeEach.
    const chart = (await callAsPage<{ id: number }>(page, '/api/patients', { display_name: 'Lior Haddad', age: 36 })).id;
    const section = (format: string, key: string) => page.getByTestId(`section-${format}-${key}`);
    await page.goto(`/patients/${chart}/sessions/new`);
    await page.getByRole('button', { name: 'Dictate' }).click();
    const dialog = page.getByRole('dialog', { name: 'Dictate' });
    await dialog.getByRole('button', { name: 'Start recording' }).click();
    await expect(dialog.getByText(/Recording 0:0[2-9]/)).toBeVisible({ timeout: 10_000 });
    await dialog.getByRole('button', { name: 'Stop and transcribe' }).click();
    await expect(dialog).toContainText('less worry before work', { timeout: 20_000 });
    await expect(dialog).toContainText('Speaker separation was not used.');
    // The browser's own recording reached the speech service.
    expect(speech.recordings.at(-1)?.type).toMatch(/^audio\/(webm|ogg)/);
    expect(speech.recordings.at(-1)?.bytes).toBeGreaterThan(1000);
    await dialog.getByRole('button', { name: 'Apply to Note Fields' }).click();
    await expect(section('SOAP', 'subjective')).toHaveValue(/sleeping six hours most nights/);
    await expect(section('SOAP', 'plan')).toHaveValue(/continue the sleep log and meet again next week/);

    await page.getByRole('button', { name: 'Save Draft' }).click();
    await expect(page).toHaveURL(new RegExp(`/patients/${chart}$`));
    const [saved] = await callAsPage<{ subjective: string; plan: string }[]>(page, `/api/patients/${chart}/sessions`);
    expect(saved?.subjective).toContain('less worry before work');
    expect(saved?.plan).toContain('meet again next week');
  });
});

test('notes taken in the client’s telehealth room join the session notes once, and then are gone', async ({ page }) => {
  const chart = (await callAsPage<{ id: number }>(page, '/api/patients', { display_name: 'Noor Haddad', age: 29 })).id;
  const origin = new URL(page.url()).origin;
  await page.request.post('/api/auth/refresh', { headers: { origin } });
  const put = await page.request.put(`/api/session-note-drafts/telehealth-${chart}`, {
    headers: { origin },
    data: {
      patient_id: chart,
      draft: { telehealthNotes: 'Joined from her car; agreed to restart the sleep log.', updatedAt: new Date().toISOString() },
    },
  });
  expect(put.ok()).toBe(true);
  await page.evaluate(
    (key) => localStorage.setItem(key, JSON.stringify({ telehealthNotes: 'An older line.', updatedAt: '2026-01-01T00:00:00Z' })),
    `nuvo_telehealth_notes:${chart}`,
  );

  await page.goto(`/workspace?new=1&patient=${chart}`);
  const offer = page.getByTestId('telehealth-notes');
  await expect(offer).toContainText('Joined from her car; agreed to restart the sleep log.');
  const notes = page.getByRole('textbox', { name: 'Session notes' });
  await notes.fill('Client reported a calmer week.');
  await offer.getByRole('button', { name: 'Add to session notes' }).click();
  await expect(notes).toHaveValue(
    'Client reported a calmer week.\n\n--- From telehealth session ---\nJoined from her car; agreed to restart the sleep log.',
  );
  await expect(offer).toHaveCount(0);
  expect(await page.evaluate((key) => localStorage.getItem(key), `nuvo_telehealth_notes:${chart}`)).toBeNull();
  expect((await page.request.get(`/api/session-note-drafts/telehealth-${chart}`, { headers: { origin } })).status()).toBe(404);
});
