import { expect, test, type Page } from '@playwright/test';
import { callAsPage, signIn, startOwnService } from './support';

const SHOTS = process.env.NUVO_SHOTS_DIR;

async function shoot(page: Page, name: string, fullPage = true) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png`, fullPage });
}

/** A weekday at 10:10 in California, a week or so ahead, as an instant. */
function nextWednesdayMorning(): string {
  const day = new Date();
  day.setUTCDate(day.getUTCDate() + ((3 - day.getUTCDay() + 7) % 7) + 7);
  day.setUTCHours(18, 10, 0, 0);
  return day.toISOString();
}

// The walk changes the demo practice's queue, so it runs on a service of its own: the console
// walk counts the shared one's.
test('a care request is placed by the owner and booked, and a voicemail plays', async ({ browser }) => {
  test.setTimeout(120_000);
  const own = await startOwnService([]);
  const context = await browser.newContext({ baseURL: own.baseURL, viewport: { width: 1360, height: 900 } });
  const page = await context.newPage();
  try {
    const prospect = `Jonah Whitfield ${Date.now() % 10_000}`;
    const sent = await page.request.post(`${own.baseURL}/api/public/profile/amir-haddad/request`, {
      data: {
        name: prospect,
        email: 'jonah.whitfield@example.test',
        phone: '(510) 555-0177',
        prospect_state: 'CA',
        reason_text: 'Trouble sleeping and constant worry since starting a new job. Evenings work best.',
        ai_consent: true,
      },
    });
    expect(sent.ok(), await sent.text()).toBe(true);

    await signIn(page, 'owner@demo.nuvo.test');
    await expect(page).toHaveURL(/\/practice-admin$/);
    await page.goto(`/front-desk`);
    const queue = page.getByRole('list', { name: 'Inquiries' });
    await expect(queue.getByRole('button', { name: new RegExp(prospect) })).toBeVisible();
    await queue.getByRole('button', { name: new RegExp(prospect) }).click();
    const card = page.getByRole('article', { name: prospect });
    await expect(card).toContainText('Trouble sleeping');
    await card.getByRole('button', { name: 'Draft reply', exact: true }).click();
    await expect(card.getByRole('textbox', { name: 'Draft reply' })).toHaveValue(/Hello Jonah/);
    // The crisis request in the demo queue is marked as one.
    await expect(queue.getByRole('button', { name: /Eli Brooks/ })).toContainText('Crisis');
    await shoot(page, 'frontdesk-queue');

    // The owner places the request with a clinician licensed in California.
    await page.goto(`/practice-admin/intake`);
    const intakes = page.getByRole('table', { name: 'Intake queue' });
    const row = intakes.getByRole('row').filter({ hasText: prospect });
    await row.getByRole('combobox', { name: /Pick clinician/ }).click();
    await page.getByRole('option', { name: 'Amir Haddad', exact: true }).click();
    await row.getByRole('button', { name: 'Assign', exact: true }).click();
    await expect(page.getByText('Client chart assigned.')).toBeVisible();
    await expect(row).toContainText('Amir Haddad');

    // Someone in Oregon needs a reason before a California clinician takes them.
    const oregon = intakes.getByRole('row').filter({ hasText: 'Hannah Lindqvist' });
    await oregon.getByRole('combobox', { name: /Pick clinician/ }).click();
    await page.getByRole('option', { name: 'Amir Haddad', exact: true }).click();
    await oregon.getByRole('button', { name: 'Assign', exact: true }).click();
    await expect(oregon.getByRole('alert')).toContainText('Oregon');
    await oregon.getByLabel('Reason for assigning anyway').fill('Telehealth until the move; Oregon authorization is in progress.');
    await oregon.getByRole('button', { name: 'Assign anyway', exact: true }).click();
    await expect(oregon).toContainText('Amir Haddad');

    // Booked on the clinician's calendar through the console.
    const accepted = await callAsPage<{ inquiries: { name: string; patient_id: number }[] }>(
      page,
      '/api/front-desk/inquiries?status=accepted',
    );
    const chart = accepted.inquiries.find((i) => i.name === prospect);
    expect(chart?.patient_id).toBeGreaterThan(0);
    const booked = await callAsPage<{ appointments: unknown[] }>(page, '/api/practice/admin/appointments', {
      patient_id: chart?.patient_id,
      scheduled_start: nextWednesdayMorning(),
    });
    expect(booked.appointments).toHaveLength(1);
    await page.goto(`/practice-admin/team`);
    const log = page.getByRole('table', { name: 'Activity log' });
    await expect(log).toContainText('Appointment booked');
    await expect(log).toContainText('Assigned outside licensed states');

    // A caller leaves a voicemail on the owner's line; the recording plays in the call log.
    const { settings } = await callAsPage<{ settings: { phone_number: string } }>(page, '/api/front-desk/settings');
    const call = await page.request.post(`${own.baseURL}/api/public/telephony/test-calls`, {
      headers: { origin: own.baseURL },
      data: {
        to: settings.phone_number,
        from: '+15105550166',
        caller_name: 'Priya Shah',
        voicemail: 'Hi, this is Priya. I am calling about starting therapy for stress. Please call me back this afternoon.',
      },
    });
    expect(call.ok(), await call.text()).toBe(true);
    await page.goto(`/practice-admin/front-desk?view=calls&filter=voicemail`);
    await page.getByRole('button', { name: /0166/ }).click();
    const detail = page.getByRole('region', { name: 'Call detail' });
    await expect(detail).toContainText('calling about starting therapy');
    const audio = detail.getByLabel('Voicemail recording');
    await expect(audio).toBeVisible();
    await detail.click();
    const played = await audio.evaluate(async (element) => {
      const player = element as HTMLAudioElement;
      if (player.readyState < 1) await new Promise((resolve) => player.addEventListener('loadedmetadata', resolve, { once: true }));
      player.muted = true;
      await player.play();
      await new Promise((resolve) => setTimeout(resolve, 600));
      return { duration: player.duration, at: player.currentTime };
    });
    expect(played.duration).toBeGreaterThan(2);
    expect(played.at).toBeGreaterThan(0);
    await shoot(page, 'frontdesk-calls');

    // A client's message gets the AI reads, and the clinician sends the suggested reply.
    await page.goto('/practice-admin/inbox');
    const threads = page.getByRole('list', { name: 'Conversations' });
    await threads.getByRole('button', { name: /I am safe, but I wanted you to know/ }).click();
    const reads = page.getByRole('region', { name: 'AI reads' });
    await expect(reads.getByRole('group', { name: 'Risk read' })).toContainText('"hopeless"');
    await expect(reads.getByRole('group', { name: 'Thread summary' })).toContainText('not sleeping');
    await reads.getByRole('button', { name: 'Use this reply →', exact: true }).click();
    const thread = page.getByRole('region', { name: 'Conversation' });
    await expect(thread.getByRole('textbox', { name: 'Reply' })).toHaveValue(/thank you for your message/);
    await thread
      .getByRole('textbox', { name: 'Reply' })
      .fill('Thank you for telling me. I will call you this afternoon; if it gets worse, call or text 988.');
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot(page, 'frontdesk-inbox', false);
    await thread.getByRole('button', { name: 'Send Secure Message', exact: true }).click();
    await expect(thread.getByText('I will call you this afternoon')).toBeVisible();

    // Compliance dates count on the owner's own calendar day.
    await page.goto('/practice-admin/compliance');
    await expect(page.getByRole('region', { name: 'Overdue' })).toContainText('3 days overdue');
    await expect(page.getByRole('region', { name: 'Due soon' }).getByText('Due today')).toBeVisible();
    await shoot(page, 'frontdesk-compliance');
  } finally {
    await context.close();
    own.stop();
  }
});
