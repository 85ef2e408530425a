import { fireEvent, screen, waitFor } from '@testing-library/react';
import { DateTime } from 'luxon';
import { beforeAll, describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import Schedule from './Schedule';

withCleanPlatform();
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

const today = DateTime.local().startOf('day');
const start = DateTime.fromISO(`${today.toISODate()}T09:00`).toUTC().toISO({ suppressMilliseconds: true })!;
const session = {
  id: 1,
  patient_id: 101,
  display_name: 'Priya Raman',
  appointment_type: 'individual',
  scheduled_start: start,
  duration_minutes: 50,
  status: 'scheduled',
};

function service(patch: Response, after: number, role: 'licensed' | 'trainee' = 'licensed') {
  return signedInAs(role, {
    // The save's broadcast reloads the list: the service's answer is what stays drawn.
    'GET /agent/appointments': [json([session]), json([{ ...session, duration_minutes: after }])],
    'GET /google/events': json({ events: [] }),
    'GET /patients': json([{ id: 101, first_name: 'Priya', last_name: 'Raman', client_id: 'C-101' }]),
    'GET /schedule/profile': json({ working_hours: null, telehealth_url: null, default_session_duration: 50 }),
    'GET /agent/appointments/conflicts': json({ conflicts: [] }),
    'PATCH /agent/appointments/1': patch,
  });
}

describe('resizing an appointment in the week grid', () => {
  it.each([
    ['saved: the new end is said', json({ appointment: { ...session, duration_minutes: 60 } }), 'Now ends at 10:00 AM.', '58px'],
    [
      'refused: it goes back and the service says why',
      json({ error: 'That time is outside your working hours.' }, 400),
      'That time is outside your working hours. The appointment is back where it was.',
      '48px',
    ],
  ])('%s', async (_case, answer, sentence, height) => {
    const calls = service(answer, height === '58px' ? 60 : 50);
    renderInSessions(<Schedule />, '/schedule');
    fireEvent.click(await screen.findByRole('radio', { name: 'Week' }));
    const block = await screen.findByTestId('block-1');
    expect(block.style.height).toBe('48px');
    // The keyboard's resize: the end moves to the next quarter hour, 9:50 to 10:00.
    fireEvent.keyDown(block, { key: 'ArrowDown', altKey: true, shiftKey: true });
    expect(await screen.findByRole('status')).toHaveTextContent(sentence);
    expect(calls.callsTo('PATCH', '/agent/appointments/1')[0]?.body).toMatchObject({ scope: 'single', duration_minutes: 60 });
    await waitFor(() => expect(screen.getByTestId('block-1').style.height).toBe(height));
  });
});

describe('the side calendar', () => {
  it('shows a day picked from the today view in its week', async () => {
    service(json({}), 50);
    renderInSessions(<Schedule />, '/schedule');
    expect(await screen.findByRole('radio', { name: 'Today' })).toBeChecked();
    const day = today.day <= 20 ? today.plus({ days: 7 }) : today.minus({ days: 7 });
    fireEvent.click(await screen.findByRole('button', { name: day.toFormat('cccc, LLLL d') }));
    expect(await screen.findByRole('radio', { name: 'Week' })).toBeChecked();
    expect(screen.getByText(day.toFormat('LLLL'), { exact: false, selector: 'h1, h2, h3, h4' })).toBeInTheDocument();
  });
});

describe('the waitlist button', () => {
  it.each([
    ['licensed', true],
    ['trainee', false],
  ] as const)('for a %s clinician: shown %s', async (role, shown) => {
    service(json({}), 50, role);
    renderInSessions(<Schedule />, '/schedule');
    await screen.findByRole('radio', { name: 'Today' });
    // The page may draw before the account is known; what counts is what stays.
    await waitFor(() => expect(screen.queryByRole('link', { name: 'Waitlist' }) !== null).toBe(shown));
  });
});
