import { expect, test, type Page } from '@playwright/test';
import { DateTime } from 'luxon';
import { callAsPage, signIn } from './support';

test.use({ timezoneId: 'America/Los_Angeles' });
const ZONE = 'America/Los_Angeles';

interface Row {
  id: number;
  patient_id: number | null;
  display_name: string;
  scheduled_start: string;
  status: string;
}

function appointments(page: Page): Promise<Row[]> {
  return callAsPage<Row[]>(page, '/api/agent/appointments');
}

async function openWeek(page: Page, weeksAhead: number): Promise<void> {
  await page.goto('/schedule');
  await page.getByText('Week', { exact: true }).click();
  await expect(page.getByTestId('week-grid')).toBeVisible();
  for (let i = 0; i < weeksAhead; i += 1) await page.getByRole('button', { name: 'Next', exact: true }).click();
}

/**
 * An owner lands in the practice console, which keeps the schedule and waitlist addresses for
 * itself; these tests use the clinician's own calendar, so switch once the landing has settled
 * instead of racing it.
 */
async function ownerAsClinician(page: Page): Promise<void> {
  await signIn(page, 'owner@demo.nuvo.test');
  await expect(page).toHaveURL(/\/practice-admin$/);
  await page.getByRole('radiogroup', { name: 'Workspace mode' }).getByText('Clinician', { exact: true }).click();
  // The switch lands on the clinician's dashboard; a page opened before that would be replaced.
  await expect(page).toHaveURL(/\/dashboard$/);
}

test('a weekly series for a new client: book it, drag one, cancel one, mark a no-show, check one in', async ({ page }) => {
  // A long walk through the calendar: several times the steps of the other tests here.
  test.slow();
  await ownerAsClinician(page);
  const today = DateTime.now().setZone(ZONE).startOf('day');
  const sunday = today.minus({ days: today.weekday % 7 });
  const first = sunday.plus({ days: 14 + 3 });
  const last = first.plus({ weeks: 3 });
  const surname = `Series${Date.now() % 100000}`;

  await page.goto('/schedule?new=1');
  const editor = page.getByTestId('appointment-editor');
  await expect(editor).toBeVisible();
  await expect(page).toHaveURL(/\/schedule$/);
  await editor.getByRole('combobox', { name: 'Client' }).click();
  await page.getByRole('option', { name: '＋ Add new client...' }).click();
  await editor.getByRole('textbox', { name: 'First name' }).fill('Rosa');
  await editor.getByRole('textbox', { name: 'Last name' }).fill(surname);
  await editor.getByLabel('Date').fill(first.toISODate()!);
  await editor.getByLabel('Time').fill('07:00');
  await editor.getByRole('checkbox', { name: 'Repeat weekly' }).check();
  await editor.getByLabel('Ends on').fill(last.toISODate()!);
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(editor).toBeHidden();

  const series = (await appointments(page)).filter((a) => a.display_name === `Rosa ${surname}`);
  expect(series.map((a) => DateTime.fromISO(a.scheduled_start).setZone(ZONE).toFormat('yyyy-MM-dd HH:mm'))).toEqual(
    [0, 1, 2, 3].map((w) => `${first.plus({ weeks: w }).toISODate()} 07:00`),
  );
  const [one, two, three, four] = series as [Row, Row, Row, Row];

  // Drag the first one an hour later.
  await openWeek(page, 2);
  const block = page.getByTestId(`block-${one.id}`);
  await block.scrollIntoViewIfNeeded();
  const box = (await block.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 40, { steps: 5 });
  await page.mouse.move(box.x + box.width / 2, box.y + 70, { steps: 5 });
  await page.mouse.up();
  await expect(page.getByRole('status')).toContainText('Moved to');
  await expect
    .poll(async () => DateTime.fromISO((await appointments(page)).find((a) => a.id === one.id)!.scheduled_start).setZone(ZONE).hour)
    .toBe(8);

  // Cancel the second one only.
  await openWeek(page, 3);
  await page.getByTestId(`block-${two.id}`).scrollIntoViewIfNeeded();
  await page.getByTestId(`block-${two.id}`).click();
  await page.getByRole('button', { name: 'Cancel appt' }).click();
  await page.getByRole('button', { name: 'Delete this session only' }).click();
  await expect(page.getByTestId(`block-${two.id}`)).toBeHidden();
  // The block leaves at once; wait for the service's answer before the next page load cuts it off.
  await expect(page.getByRole('status')).toContainText('Appointment cancelled.');

  // A no-show for the third, then check the fourth in (which opens the chart).
  await openWeek(page, 4);
  await page.getByTestId(`block-${three.id}`).scrollIntoViewIfNeeded();
  await page.getByTestId(`block-${three.id}`).click();
  await page.getByRole('button', { name: 'No-Show' }).click();
  await expect(page.getByRole('status')).toContainText('no-show');
  await openWeek(page, 5);
  await page.getByTestId(`block-${four.id}`).scrollIntoViewIfNeeded();
  await page.getByTestId(`block-${four.id}`).click();
  await page.getByRole('button', { name: '✓ Check In' }).click();
  await expect(page).toHaveURL(new RegExp(`/patients/${four.patient_id}\\?checkedInAppt=${four.id}`));

  const after = new Map((await appointments(page)).map((a) => [a.id, a.status]));
  expect([after.get(one.id), after.get(two.id), after.get(three.id), after.get(four.id)]).toEqual([
    'scheduled',
    'cancelled',
    'no_show',
    'in_progress',
  ]);
});

test('"dentist tomorrow at 3pm" becomes a calendar block', async ({ page }) => {
  await ownerAsClinician(page);
  await page.goto('/schedule');
  const bar = page.getByRole('textbox', { name: /Ask Nuvo, in plain words/ });
  await bar.fill('dentist tomorrow at 3pm');
  await bar.press('Enter');
  await expect(page.getByRole('status')).toContainText('Added Dentist at');
  const tomorrow = DateTime.now().setZone(ZONE).plus({ days: 1 }).toISODate();
  const blocks = (await appointments(page)).filter(
    (a) =>
      a.display_name === 'Dentist' &&
      DateTime.fromISO(a.scheduled_start).setZone(ZONE).toFormat('yyyy-MM-dd HH:mm') === `${tomorrow} 15:00`,
  );
  expect(blocks.length).toBeGreaterThan(0);
  expect(blocks[0]!.patient_id).toBeNull();
});

test('the waitlist lists and removes entries, and the calendar feed is a calendar file', async ({ page }) => {
  await ownerAsClinician(page);
  await page.goto('/waitlist');
  const entries = page.getByTestId('waitlist-entry');
  await expect(entries.first()).toBeVisible();
  const before = await entries.count();
  await expect(page.getByText('Unidentified caller')).toBeVisible();
  await entries.first().getByRole('button', { name: 'Remove' }).click();
  await page
    .getByRole('dialog')
    .getByRole('button', { name: /Remove|OK|Confirm/ })
    .last()
    .click();
  await expect(entries).toHaveCount(before - 1);

  // Book the next entry that names a client: it leaves the open list for the filled one.
  const named = entries.filter({ has: page.getByRole('link') }).first();
  const client = (await named.getByRole('link').textContent())!.trim();
  await named.getByRole('button', { name: 'Book' }).click();
  const editor = page.getByTestId('appointment-editor');
  await expect(editor.getByRole('combobox', { name: 'Client' })).toHaveValue(client);
  await editor.getByLabel('Time').fill('06:40');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('status')).toContainText('The entry moved to filled.');
  await expect(entries).toHaveCount(before - 2);
  const filled = await callAsPage<{ display_name: string | null; filled_appointment_id: number | null }[]>(
    page,
    '/api/waitlist?status=filled',
  );
  expect(filled.filter((entry) => entry.display_name === client && entry.filled_appointment_id !== null)).toHaveLength(1);

  await page.goto('/schedule/settings');
  await page.getByRole('button', { name: 'Turn on the calendar feed' }).click();
  const url = await page.getByTestId('feed-url').inputValue();
  expect(url).toMatch(/\/api\/calendar-feed\/[\w-]+\.ics$/);
  const feed = await page.request.get(url, { headers: { cookie: '' } });
  expect(feed.headers()['content-type']).toMatch(/^text\/calendar/);
  const body = await feed.text();
  expect(body.startsWith('BEGIN:VCALENDAR\r\n')).toBe(true);
  expect(body.match(/BEGIN:VEVENT/g)!.length).toBeGreaterThan(5);
  expect(body).toMatch(/SUMMARY:Individual · [A-Z]\.[A-Z]\./);
});

test('on a phone: book from the sheet and see it in the day', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  // Let the landing finish, or it may replace the page opened next.
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/m/schedule');
  const strip = page.getByRole('tablist', { name: 'Pick a day' });
  await expect(strip.getByRole('tab')).toHaveCount(7);
  // The last day of the strip, early, before any of the demo sessions.
  const day = DateTime.now().setZone(ZONE).startOf('day').plus({ days: 5 });
  await strip.getByRole('tab').last().click();
  await expect(page.getByText(day.toFormat('cccc, LLLL d'), { exact: true })).toBeVisible();

  await page.getByRole('button', { name: 'New', exact: true }).click();
  const sheet = page.getByTestId('m-new-appointment');
  await sheet.getByRole('combobox', { name: 'Client' }).click();
  const option = page.getByRole('option').first();
  const client = (await option.textContent())!.trim();
  await option.click();
  await sheet.getByLabel('Start time').fill('07:10');
  await sheet.getByRole('textbox', { name: 'Location' }).fill('Office 3');
  await sheet.getByRole('button', { name: 'Schedule appointment' }).click();
  await expect(sheet).toBeHidden();

  const card = page.getByTestId('m-appointment').filter({ hasText: client }).filter({ hasText: '7:10 AM' });
  await expect(card).toBeVisible();
  await expect(card).toContainText('Office 3');
  const saved = (await appointments(page)).find(
    (a) =>
      a.display_name === client &&
      DateTime.fromISO(a.scheduled_start).setZone(ZONE).toFormat('yyyy-MM-dd HH:mm') === `${day.toISODate()} 07:10`,
  );
  expect(saved?.status).toBe('scheduled');
});

test("from the chart: put the client on the waitlist, book from the entry, and it leaves the chart's list", async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).toHaveURL(/\/dashboard$/);
  const clients = await callAsPage<{ id: number; display_name: string | null }[]>(page, '/api/patients');
  const client = clients.find((c) => c.display_name)!;
  await page.goto(`/patients/${client.id}?tab=tasks`);
  const panel = page.getByTestId('waitlist-panel');
  await expect(panel).toBeVisible();
  const entries = panel.getByTestId('waitlist-entry');
  const before = await entries.count();
  await panel.getByLabel('After').fill('06:20');
  await panel.getByRole('button', { name: 'Add to waitlist' }).click();
  await expect(panel.getByText('Added to the waitlist.')).toBeVisible();
  await expect(entries).toHaveCount(before + 1);

  await entries.filter({ hasText: 'after 06:20' }).getByRole('button', { name: 'Book' }).click();
  const editor = page.getByTestId('appointment-editor');
  await expect(editor.getByRole('combobox', { name: 'Client' })).toHaveValue(client.display_name!);
  await expect(editor.getByLabel('Time')).toHaveValue('06:20');
  await editor.getByRole('button', { name: 'Save' }).click();
  await expect(editor).toBeHidden();
  await expect(panel.getByRole('status')).toContainText('The entry moved to filled.');
  await expect(entries).toHaveCount(before);

  const tomorrow = DateTime.now().setZone(ZONE).plus({ days: 1 }).toISODate();
  const booked = (await appointments(page)).filter(
    (a) =>
      a.patient_id === client.id && DateTime.fromISO(a.scheduled_start).setZone(ZONE).toFormat('yyyy-MM-dd HH:mm') === `${tomorrow} 06:20`,
  );
  expect(booked).toHaveLength(1);
  const filled = await callAsPage<{ patient_id: number | null; filled_appointment_id: number | null }[]>(
    page,
    '/api/waitlist?status=filled',
  );
  expect(filled.some((entry) => entry.filled_appointment_id === booked[0]!.id)).toBe(true);
});

test('on a phone: confirm the time a client asked for in the portal', async ({ page }) => {
  await signIn(page, 'licensed@demo.nuvo.test');
  await expect(page).toHaveURL(/\/dashboard$/);
  const requested = (await appointments(page)).find((a) => a.status === 'requested')!;
  const day = DateTime.fromISO(requested.scheduled_start).setZone(ZONE);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto('/m/schedule');
  await page
    .getByRole('tablist', { name: 'Pick a day' })
    .getByRole('tab', { name: new RegExp(`^${day.toFormat('cccc, LLLL d')}:`) })
    .click();
  const card = page
    .getByTestId('m-appointment')
    .filter({ hasText: requested.display_name })
    .filter({ hasText: day.toFormat('h:mm a') });
  await expect(card).toContainText('Client requested this time from the portal.');
  await card.getByRole('button', { name: '✓ Confirm' }).click();
  await expect(card).not.toContainText('Client requested this time from the portal.');
  await expect(card.getByRole('button', { name: 'Send reminder text' })).toBeVisible();
  expect((await appointments(page)).find((a) => a.id === requested.id)?.status).toBe('scheduled');
});
