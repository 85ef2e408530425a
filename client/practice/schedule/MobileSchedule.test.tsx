import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { DateTime } from 'luxon';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { empty, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import MobileSchedule, { dayStrip } from './MobileSchedule';

withCleanPlatform();
// Mantine's option list scrolls its active option into view; jsdom draws nothing to scroll.
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

const today = DateTime.local().startOf('day');
const at = (day: DateTime, hhmm: string) => DateTime.fromISO(`${day.toISODate()}T${hhmm}`).toUTC().toISO({ suppressMilliseconds: true })!;
const appointment = (id: number, name: string, start: string, more: Record<string, unknown> = {}) => ({
  id,
  patient_id: 100 + id,
  display_name: name,
  appointment_type: 'individual',
  scheduled_start: start,
  duration_minutes: 50,
  status: 'scheduled',
  ...more,
});

const DAY = [
  appointment(1, 'Priya Raman', at(today, '15:00')),
  appointment(2, 'Marcus Bell', at(today, '08:30'), { appointment_type: 'couple', location: 'Office 2' }),
  appointment(3, 'Cancelled Person', at(today, '11:00'), { status: 'cancelled' }),
  appointment(4, 'Jonah Ortiz', at(today.plus({ days: 1 }), '10:00')),
];
const CLIENTS = [
  { id: 101, first_name: 'Priya', last_name: 'Raman', client_id: 'C-101' },
  { id: 105, first_name: 'Lee', last_name: 'Park', client_id: 'C-105', presenting_concerns: 'Marital conflict' },
];

function service(more: Parameters<typeof signedInAs>[1] = {}, role: Parameters<typeof signedInAs>[0] = 'licensed') {
  return signedInAs(role, {
    'GET /agent/appointments': json(DAY),
    'GET /google/events': json({ events: [] }),
    'GET /patients': json(CLIENTS),
    'GET /schedule/profile': json({
      working_hours: null,
      telehealth_url: null,
      default_session_duration: 50,
      default_appointment_type: 'individual',
      time_zone: 'UTC',
    }),
    'GET /agent/appointments/conflicts': json({ conflicts: [] }),
    'GET /agent/appointments/unconfirmed': json({ appointments: [] }),
    ...more,
  });
}

const cards = () => screen.queryAllByTestId('m-appointment').map((card) => card.textContent ?? '');

describe('the phone schedule', () => {
  it('shows the picked day in start order without cancelled ones, and a strip of seven days from yesterday', async () => {
    service();
    renderInSessions(<MobileSchedule />, '/m/schedule');
    expect(screen.getByText('Loading schedule...')).toBeInTheDocument();
    await waitFor(() => expect(cards()).toHaveLength(2));
    expect(cards()[0]).toContain('Marcus Bell');
    expect(cards()[0]).toContain('Office 2');
    expect(cards()[1]).toContain('Priya Raman');

    const tabs = within(screen.getByRole('tablist', { name: 'Pick a day' })).getAllByRole('tab');
    expect(tabs).toHaveLength(7);
    expect(tabs[0]).toHaveAccessibleName(`${today.minus({ days: 1 }).toFormat('cccc, LLLL d')}: 0`);
    expect(tabs[1]).toHaveAttribute('aria-selected', 'true');

    fireEvent.click(tabs[2]!);
    await waitFor(() => expect(cards()).toHaveLength(1));
    expect(cards()[0]).toContain('Jonah Ortiz');
    fireEvent.click(tabs[0]!);
    expect(await screen.findByText('Nothing scheduled this day.')).toBeInTheDocument();
  });

  it('offers a reminder text only on future scheduled appointments', async () => {
    const calls = service({
      'GET /agent/appointments': json([
        appointment(1, 'Past Client', at(today.minus({ days: 1 }), '09:00')),
        appointment(2, 'Future Client', at(today.plus({ days: 1 }), '09:00')),
        appointment(3, 'Requested Client', at(today.plus({ days: 1 }), '11:00'), { status: 'requested' }),
      ]),
      'POST /agent/appointments/2/send-reminder': json({ ok: true }),
    });
    renderInSessions(<MobileSchedule />, '/m/schedule');
    const tabs = within(await screen.findByRole('tablist', { name: 'Pick a day' })).getAllByRole('tab');
    fireEvent.click(tabs[0]!);
    await waitFor(() => expect(cards()).toEqual([expect.stringContaining('Past Client')]));
    expect(screen.queryByRole('button', { name: 'Send reminder text' })).not.toBeInTheDocument();
    fireEvent.click(tabs[2]!);
    await waitFor(() => expect(cards()).toHaveLength(2));
    const buttons = screen.getAllByRole('button', { name: 'Send reminder text' });
    expect(buttons).toHaveLength(1);
    fireEvent.click(buttons[0]!);
    expect(await screen.findByText('Reminder text sent.')).toBeInTheDocument();
    expect(calls.callsTo('POST', '/agent/appointments/2/send-reminder')).toHaveLength(1);
  });

  it('says it could not load, and loads on retry', async () => {
    service({ 'GET /agent/appointments': [json({ error: 'down' }, 503), json({ error: 'down' }, 503), json(DAY)] });
    renderInSessions(<MobileSchedule />, '/m/schedule');
    expect(await screen.findByText("Couldn't load schedule.", {}, { timeout: 4000 })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(cards()).toHaveLength(2));
    expect(screen.queryByText("Couldn't load schedule.")).not.toBeInTheDocument();
  });

  it('books from the sheet: asks for a client, sends the end time, and schedules an overlap only when told to', async () => {
    const saved = appointment(9, 'Lee Park', at(today, '09:00'), { patient_id: 105, appointment_type: 'couple' });
    const calls = service({
      // The broadcast after a save reloads the list; the service then has the new one too.
      'GET /agent/appointments': [json(DAY), json([...DAY, saved])],
      'POST /agent/appointments': [
        json({ error: 'This time overlaps another appointment.', code: 'APPOINTMENT_CONFLICT' }, 409),
        json({ appointment: saved }),
      ],
    });
    const heard = vi.fn();
    window.addEventListener('nuvo:appointment_created', heard);
    renderInSessions(<MobileSchedule />, '/m/schedule');
    await waitFor(() => expect(cards()).toHaveLength(2));

    fireEvent.click(screen.getByRole('button', { name: 'New' }));
    const sheet = await screen.findByTestId('m-new-appointment');
    expect(within(sheet).getByLabelText('Start time')).toHaveValue('09:00');
    fireEvent.click(within(sheet).getByRole('button', { name: 'Schedule appointment' }));
    expect(await within(sheet).findByRole('alert')).toHaveTextContent('Choose a client before scheduling an appointment.');
    expect(calls.callsTo('POST', '/agent/appointments')).toHaveLength(0);

    fireEvent.click(within(sheet).getByRole('combobox', { name: 'Client' }));
    fireEvent.click(await screen.findByRole('option', { name: 'Lee Park', hidden: true }));
    fireEvent.change(within(sheet).getByRole('textbox', { name: 'Location' }), { target: { value: 'Office 1' } });
    fireEvent.click(within(sheet).getByRole('button', { name: 'Schedule appointment' }));
    expect(await screen.findByText('This overlaps another appointment. Schedule it anyway?')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Schedule anyway' }));

    await waitFor(() => expect(cards()).toHaveLength(3));
    const [first, second] = calls.callsTo('POST', '/agent/appointments').map((call) => call.body as Record<string, unknown>);
    expect(first).toMatchObject({
      patientId: 105,
      appointmentType: 'couple',
      scheduledStart: at(today, '09:00'),
      scheduledEnd: at(today, '09:50'),
      durationMinutes: 50,
      location: 'Office 1',
      notes: null,
      force: false,
    });
    expect(second).toMatchObject({ ...first, force: true });
    expect(heard).toHaveBeenCalledTimes(1);
    window.removeEventListener('nuvo:appointment_created', heard);
  });

  it('keeps the sheet and what was typed when the save fails', async () => {
    service({ 'POST /agent/appointments': json({ error: 'That time is outside your working hours.' }, 400) });
    renderInSessions(<MobileSchedule />, '/m/schedule');
    await waitFor(() => expect(cards()).toHaveLength(2));
    fireEvent.click(screen.getByRole('button', { name: 'New' }));
    const sheet = await screen.findByTestId('m-new-appointment');
    fireEvent.click(within(sheet).getByRole('combobox', { name: 'Client' }));
    fireEvent.click(await screen.findByRole('option', { name: 'Priya Raman', hidden: true }));
    fireEvent.change(within(sheet).getByRole('textbox', { name: 'Notes' }), { target: { value: 'Bring the workbook' } });
    fireEvent.click(within(sheet).getByRole('button', { name: 'Schedule appointment' }));
    expect(await within(sheet).findByRole('alert')).toHaveTextContent('That time is outside your working hours.');
    expect(within(sheet).getByRole('textbox', { name: 'Notes' })).toHaveValue('Bring the workbook');
    expect(cards()).toHaveLength(2);
  });
});

describe('a link to one appointment', () => {
  it('opens it on its day and leaves the address', async () => {
    service();
    renderInSessions(<MobileSchedule />, '/m/schedule?appointment=4');
    const editor = await screen.findByTestId('appointment-editor');
    expect(within(editor).getByRole('combobox', { name: 'Client' })).toHaveValue('Jonah Ortiz');
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/m\/schedule$/));
    expect(screen.getByRole('tab', { selected: true })).toHaveAccessibleName(
      new RegExp(`^${today.plus({ days: 1 }).toFormat('cccc, LLLL d')}`),
    );
  });

  it('says so when the appointment is gone', async () => {
    service();
    renderInSessions(<MobileSchedule />, '/m/schedule?appointment=3');
    expect(await screen.findByText('That appointment is no longer on the schedule.')).toBeInTheDocument();
    expect(screen.queryByTestId('appointment-editor')).not.toBeInTheDocument();
  });
});

describe('the seven-day strip', () => {
  it('starts yesterday, across a month end', () => {
    expect(dayStrip(DateTime.fromISO('2026-03-01T10:00')).map((day) => day.toISODate())).toEqual([
      '2026-02-28',
      '2026-03-01',
      '2026-03-02',
      '2026-03-03',
      '2026-03-04',
      '2026-03-05',
      '2026-03-06',
    ]);
  });
});

describe('the no-show follow-up card', () => {
  const noShow = appointment(7, 'Dana Wu', at(today.minus({ days: 2 }), '10:00'), { status: 'no_show', attendance_status: 'no_show' });
  const old = appointment(8, 'Old Miss', at(today.minus({ days: 22 }), '10:00'), { status: 'no_show' });

  it.each([
    [
      'a proposal opens its review',
      json({ proposal: { id: 'act_abc' } }),
      'Draft ready. Opening review...',
      '/m/proposals?proposal=act_abc',
    ],
    ['nothing to draft says so', json({ message: 'Everyone has been contacted.' }), 'Everyone has been contacted.', '/m/schedule'],
    ['an empty answer falls back', json({}), 'No recent no-shows need re-engagement right now.', '/m/schedule'],
    ['a failure says it', empty(500), 'Could not create the no-show proposal.', '/m/schedule'],
  ])('%s', async (_name, answer, sentence, where) => {
    const calls = service({ 'GET /agent/appointments': json([noShow, old]), 'POST /assistant/no-show/run': answer });
    renderInSessions(<MobileSchedule />, '/m/schedule');
    const card = await screen.findByTestId('noshow-followup');
    expect(card).toHaveTextContent('1 recent no-show ready for Nuvo to draft.');
    fireEvent.click(within(card).getByRole('button', { name: 'Draft follow-up' }));
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(where));
    if (where === '/m/schedule') expect(await within(card).findByText(sentence)).toBeInTheDocument();
    expect(calls.callsTo('POST', '/assistant/no-show/run')[0]?.body).toEqual({});
  });

  it.each([
    ['trainee', false],
    ['associate', true],
  ] as const)('for a %s: shown %s', async (role, shown) => {
    service({ 'GET /agent/appointments': json([noShow]) }, role);
    renderInSessions(<MobileSchedule />, '/m/schedule');
    await waitFor(() => expect(cards()).toHaveLength(0));
    await screen.findByText('Nothing scheduled this day.');
    expect(screen.queryByTestId('noshow-followup') !== null).toBe(shown);
  });
});

describe('a time a client requested from the portal', () => {
  const asked = appointment(5, 'Rina Cole', at(today, '16:00'), { status: 'requested', location: 'Telehealth' });
  const decided = { ...asked, status: 'scheduled' };

  it.each([
    ['confirming asks the service and shows its answer', '✓ Confirm', 'confirm-request', json({ ok: true }), null],
    ['declining asks the service and shows its answer', 'Decline', 'decline-request', json({ ok: true }), null],
    [
      'a refusal says why',
      'Decline',
      'decline-request',
      json({ error: 'This time was not a client request.' }, 400),
      'This time was not a client request.',
    ],
    ['a refusal without words says the fallback', '✓ Confirm', 'confirm-request', empty(500), 'Could not update'],
  ])('%s', async (_name, button, path, answer, sentence) => {
    const calls = service({
      'GET /agent/appointments': [json([asked]), json(sentence ? [asked] : [decided])],
      [`POST /agent/appointments/5/${path}`]: answer,
    });
    renderInSessions(<MobileSchedule />, '/m/schedule');
    await waitFor(() => expect(cards()).toHaveLength(1));
    const card = screen.getByTestId('m-appointment');
    expect(card).toHaveTextContent('Client requested this time from the portal.');
    fireEvent.click(within(card).getByRole('button', { name: button }));
    await waitFor(() => expect(calls.callsTo('POST', `/agent/appointments/5/${path}`)).toHaveLength(1));
    if (sentence) {
      expect(await screen.findByRole('status')).toHaveTextContent(sentence);
      expect(screen.getByTestId('m-appointment')).toHaveTextContent('Client requested this time from the portal.');
    } else {
      // The service decides what the request becomes; the list shows its answer.
      await waitFor(() => expect(screen.getByTestId('m-appointment')).not.toHaveTextContent('Client requested this time from the portal.'));
      expect(calls.callsTo('GET', '/agent/appointments').length).toBeGreaterThanOrEqual(2);
    }
  });
});
