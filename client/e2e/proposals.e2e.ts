import { expect, test } from '@playwright/test';
import { DEMO_PASSWORD, newVerifiedClinician, signIn } from './support';

const LICENSED = 'licensed@demo.nuvo.test';

test('approve waiting work from "Needs you": it leaves at once and its result stays after a reload', async ({ page }) => {
  await signIn(page, LICENSED);
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/needs-you');
  await expect(page.getByRole('heading', { name: 'Needs you' })).toBeVisible();
  const group = page.getByTestId('needs-you-group').filter({ has: page.getByRole('heading', { name: 'Treatment plans to review' }) });
  const card = group.getByTestId('needs-you-card').first();
  const title = (await card.locator('p').first().innerText()).trim();
  await expect(card).toContainText('1 action ready');
  await card.getByRole('button', { name: 'Approve' }).click();
  await expect(page.getByText(title, { exact: true })).toHaveCount(0);

  await page.reload();
  await expect(page.getByRole('heading', { name: 'Needs you' })).toBeVisible();
  await expect(page.getByTestId('needs-you-card').first()).toBeVisible();
  await expect(page.getByText(title, { exact: true })).toHaveCount(0);

  await page.goto('/proposals');
  await page.getByTestId('proposal-row').filter({ hasText: title }).click();
  const detail = page.getByTestId('proposal-detail');
  await expect(detail).toContainText('done');
  await expect(detail).toContainText('Nothing was sent to anyone');
  await expect(detail.getByRole('button', { name: 'Accept' })).toHaveCount(0);
});

test("the schedule's no-show card drafts a follow-up that opens for review and, accepted, says what was queued", async ({
  page,
  request,
}) => {
  // A clinician of its own, so the no-show it drafts from is the one made here.
  const email = await newVerifiedClinician(request, 'Noor', 'Haddad', DEMO_PASSWORD);
  const headers = { origin: `http://127.0.0.1:${process.env.NUVO_E2E_PORT}` };
  expect((await request.post('/api/auth/login', { headers, data: { email, password: DEMO_PASSWORD } })).ok()).toBe(true);
  const client = await request.post('/api/patients', {
    headers,
    data: { display_name: 'Dana Wu', first_name: 'Dana', last_name: 'Wu' },
  });
  expect(client.ok(), await client.text()).toBe(true);
  const patientId = ((await client.json()) as { id: number }).id;
  const booked = await request.post('/api/agent/appointments', {
    headers,
    data: { patientId, scheduledStart: new Date(Date.now() - 26 * 3_600_000).toISOString(), durationMinutes: 50 },
  });
  expect(booked.ok(), await booked.text()).toBe(true);
  const appointmentId = ((await booked.json()) as { appointment: { id: number } }).appointment.id;
  expect((await request.post(`/api/agent/appointments/${appointmentId}/noshow`, { headers })).ok()).toBe(true);
  await signIn(page, email);
  await expect(page).not.toHaveURL(/\/login/);

  await page.goto('/schedule');
  const card = page.getByTestId('noshow-followup');
  await expect(card).toBeVisible();
  await card.getByRole('button', { name: 'Draft follow-up' }).click();
  await expect(page).toHaveURL(/\/proposals\?proposal=prp_/);
  const detail = page.getByTestId('proposal-detail');
  await expect(detail).toContainText('No-shows to re-engage');
  await expect(detail).toContainText('Hi Dana, we missed you at your session');
  await detail.getByRole('button', { name: 'Accept' }).click();
  await expect(detail).toContainText('Queued 1 re-engagement message.');
  await expect(detail).toContainText('nothing has been delivered to a client yet');

  await page.reload();
  await expect(page.getByTestId('proposal-detail')).toContainText('nothing has been delivered to a client yet');
  await page.goto('/schedule');
  await expect(page.getByRole('heading', { name: /schedule/i }).first()).toBeVisible();
  await expect(page.getByTestId('noshow-followup')).toHaveCount(0);
});
