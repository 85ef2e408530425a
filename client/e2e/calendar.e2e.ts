import { expect, test, type Page } from '@playwright/test';
import { DateTime } from 'luxon';
import { callAsPage, newVerifiedClinician, signIn } from './support';

test.use({ timezoneId: 'America/Los_Angeles' });
const ZONE = 'America/Los_Angeles';
const PASSWORD = 'calendar-walk-password-1';

/** A clinician of its own: connecting a calendar and resizing change what the account holds. */
async function freshClinician(page: Page, first: string): Promise<void> {
  const email = await newVerifiedClinician(page.request, first, 'Okafor', PASSWORD);
  await signIn(page, email, PASSWORD);
  await expect(page).toHaveURL(/\/dashboard$/);
}

async function openWeek(page: Page, weeksAhead: number): Promise<void> {
  await page.goto('/schedule');
  await page.getByText('Week', { exact: true }).click();
  await expect(page.getByTestId('week-grid')).toBeVisible();
  for (let i = 0; i < weeksAhead; i += 1) await page.getByRole('button', { name: 'Next', exact: true }).click();
}

test('connect the outside calendar through its consent page and see its events, read-only, in the week', async ({ page }) => {
  await freshClinician(page, 'Dana');

  // Cancel first: nothing is connected and the settings say so.
  await page.goto('/schedule/settings');
  await page.getByRole('button', { name: 'Connect Google Calendar' }).click();
  await expect(page.getByRole('heading', { name: 'Connect your calendar' })).toBeVisible();
  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.getByRole('status')).toContainText('Connection cancelled.');
  await expect(page).toHaveURL(/\/schedule\/settings$/);

  await page.goto('/schedule/settings');
  await page.getByRole('button', { name: 'Connect Google Calendar' }).click();
  await expect(page.getByText(/Account: dana-/)).toBeVisible();
  await page.getByRole('button', { name: 'Allow' }).click();
  await expect(page.getByRole('status')).toContainText('Google Calendar connected.');
  await expect(page).toHaveURL(/\/schedule\/settings$/);

  await openWeek(page, 0);
  const consult = page.getByTestId('external-block').filter({ hasText: 'Case consultation group' });
  await expect(consult).toHaveCount(1);
  await expect(consult.getByTestId(/^resize-/)).toHaveCount(0);
  await consult.scrollIntoViewIfNeeded();
  await consult.click();
  const card = page.getByRole('dialog');
  await expect(card).toContainText('Read-only from Google. Edit or move this event in the source calendar.');
  await expect(card.getByRole('button', { name: 'Open in Google' })).toBeVisible();

  // Disconnected, the events leave the schedule.
  await page.goto('/schedule/settings');
  await page.getByRole('button', { name: 'Disconnect' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Disconnect' }).click();
  await expect(page.getByRole('button', { name: 'Connect Google Calendar' })).toBeVisible();
  await openWeek(page, 0);
  await expect(page.getByTestId('external-block')).toHaveCount(0);
});

test("drag an appointment's lower edge to make it longer, and the new length survives a reload", async ({ page }) => {
  await freshClinician(page, 'Rui');
  const today = DateTime.now().setZone(ZONE).startOf('day');
  const tuesday = today.minus({ days: today.weekday % 7 }).plus({ weeks: 1, days: 2 });
  const saved = await callAsPage<{ appointment: { id: number } }>(page, '/api/agent/appointments', {
    newPatient: { first_name: 'Noor', last_name: 'Haddad', phone: null, email: null },
    appointmentType: 'individual',
    scheduledStart: tuesday.set({ hour: 10 }).toUTC().toISO(),
    durationMinutes: 50,
    timeZone: ZONE,
  });
  const id = saved.appointment.id;

  await openWeek(page, 1);
  const block = page.getByTestId(`block-${id}`);
  await block.scrollIntoViewIfNeeded();
  await expect(block).toHaveCSS('height', '48px');
  const edge = (await page.getByTestId(`resize-${id}`).boundingBox())!;
  const x = edge.x + edge.width / 2;
  const y = edge.y + edge.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + 20, { steps: 4 });
  await page.mouse.move(x, y + 40, { steps: 4 });
  await page.mouse.up();
  // 10:50 dragged 40 minutes down ends at 11:30: ninety minutes.
  await expect(page.getByRole('status')).toContainText('Now ends at 11:30 AM.');

  await page.reload();
  await page.getByText('Week', { exact: true }).click();
  await page.getByRole('button', { name: 'Next', exact: true }).click();
  await expect(page.getByTestId(`block-${id}`)).toHaveCSS('height', '88px');
  const stored = await callAsPage<{ appointment: { duration_minutes: number; scheduled_start: string } }>(
    page,
    `/api/agent/appointments/${id}`,
  );
  expect(stored.appointment.duration_minutes).toBe(90);
  expect(DateTime.fromISO(stored.appointment.scheduled_start).setZone(ZONE).toFormat('HH:mm')).toBe('10:00');
});
