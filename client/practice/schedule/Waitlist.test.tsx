import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { DateTime } from 'luxon';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import Waitlist, { WaitlistPanel } from './Waitlist';

withCleanPlatform();
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

const ANA = {
  id: 11,
  patient_id: 101,
  display_name: 'Ana Silva',
  from_phone: null,
  status: 'open',
  requested_duration_minutes: 45,
  preferred_window_json: { after: '17:30' },
  notes: 'Evenings only',
  created_at: '2026-03-01T15:00:00Z',
};
const CALLER = { ...ANA, id: 12, patient_id: null, display_name: null, from_phone: '+1 555 0142', preferred_window_json: null };

function service(more: Parameters<typeof signedInAs>[1] = {}) {
  return signedInAs('licensed', {
    'GET /waitlist': json([ANA, CALLER]),
    'GET /patients': json([{ id: 101, first_name: 'Ana', last_name: 'Silva', client_id: 'C-101' }]),
    'GET /schedule/profile': json({
      working_hours: null,
      telehealth_url: null,
      default_session_duration: 50,
      default_appointment_type: 'individual',
      time_zone: 'UTC',
    }),
    ...more,
  });
}

const entry = (name: string) => screen.getAllByTestId('waitlist-entry').find((card) => card.textContent?.includes(name))!;
const tomorrow = DateTime.local().startOf('day').plus({ days: 1 });

describe('booking from the waitlist', () => {
  it('opens the editor from the entry and sends the booking with the entry, which then leaves the open list', async () => {
    const booked = {
      id: 90,
      patient_id: 101,
      display_name: 'Ana Silva',
      appointment_type: 'individual',
      scheduled_start: DateTime.fromISO(`${tomorrow.toISODate()}T17:30`).toUTC().toISO({ suppressMilliseconds: true }),
      duration_minutes: 45,
      status: 'scheduled',
    };
    const calls = service({
      'GET /waitlist': [json([ANA, CALLER]), json([CALLER])],
      'POST /agent/appointments': json({ appointment: booked }),
    });
    renderInSessions(<Waitlist />, '/waitlist');
    await screen.findByText('Ana Silva');
    fireEvent.click(within(entry('Ana Silva')).getByRole('button', { name: 'Book' }));
    const editor = await screen.findByTestId('appointment-editor');
    await waitFor(() => expect(within(editor).getByRole('combobox', { name: 'Client' })).toHaveValue('Ana Silva'));
    expect(within(editor).getByLabelText('Time')).toHaveValue('17:30');
    expect(within(editor).getByLabelText('Date')).toHaveValue(tomorrow.toISODate());
    expect(within(editor).getByRole('combobox', { name: 'Duration' })).toHaveValue('45 min');

    fireEvent.click(within(editor).getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('status')).toHaveTextContent('The entry moved to filled.');
    expect(calls.callsTo('POST', '/agent/appointments')[0]?.body).toMatchObject({
      patientId: 101,
      durationMinutes: 45,
      waitlistEntryId: 11,
      scheduledStart: booked.scheduled_start,
    });
    await waitFor(() => expect(screen.queryByText('Ana Silva')).not.toBeInTheDocument());
    expect(screen.queryByTestId('appointment-editor')).not.toBeInTheDocument();
  });

  it('keeps the editor, what was typed and the entry when the booking fails', async () => {
    const calls = service({
      'POST /agent/appointments': json({ error: 'That time is outside your working hours.' }, 400),
    });
    renderInSessions(<Waitlist />, '/waitlist');
    await screen.findByText('Ana Silva');
    fireEvent.click(within(entry('Ana Silva')).getByRole('button', { name: 'Book' }));
    const editor = await screen.findByTestId('appointment-editor');
    fireEvent.change(within(editor).getByRole('textbox', { name: 'Notes' }), { target: { value: 'First evening slot' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Save' }));
    expect(await within(editor).findByRole('alert')).toHaveTextContent('That time is outside your working hours.');
    expect(within(editor).getByRole('textbox', { name: 'Notes' })).toHaveValue('First evening slot');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    expect(calls.callsTo('GET', '/waitlist')).toHaveLength(1);
    expect(entry('Ana Silva')).toBeInTheDocument();
  });

  it("opens the new-client form with an unidentified caller's number", async () => {
    service();
    renderInSessions(<Waitlist />, '/waitlist');
    await screen.findByText('Unidentified caller');
    fireEvent.click(within(entry('Unidentified caller')).getByRole('button', { name: 'Book' }));
    const editor = await screen.findByTestId('appointment-editor');
    expect(within(editor).getByRole('textbox', { name: 'Phone' })).toHaveValue('+1 555 0142');
    expect(within(editor).getByRole('combobox', { name: 'Client' })).toHaveValue('＋ Add new client...');
  });
});

describe("booking from the chart's waitlist panel", () => {
  // The chart's client is inactive, so the schedule's client list leaves them out.
  const patient = { id: 101, client_id: 'C-101', first_name: 'Ana', last_name: 'Silva', display_name: 'Ana Silva' };
  const OTHER = { ...ANA, id: 13, patient_id: 202, display_name: 'Someone Else' };

  it("books this client's entry, which then leaves the panel, and says when", async () => {
    const start = DateTime.fromISO(`${tomorrow.toISODate()}T17:30`).toUTC().toISO({ suppressMilliseconds: true })!;
    const calls = service({
      'GET /waitlist': [json([ANA, CALLER, OTHER]), json([CALLER, OTHER])],
      'GET /patients': json([]),
      'POST /agent/appointments': json({
        appointment: {
          id: 91,
          patient_id: 101,
          display_name: 'Ana Silva',
          scheduled_start: start,
          duration_minutes: 45,
          status: 'scheduled',
        },
      }),
    });
    const heard = vi.fn();
    window.addEventListener('nuvo:appointment_created', heard);
    renderInSessions(<WaitlistPanel patient={patient} sessions={[]} />, '/patients/101');
    const panel = await screen.findByTestId('waitlist-panel');
    await waitFor(() => expect(within(panel).getAllByTestId('waitlist-entry')).toHaveLength(1));
    fireEvent.click(within(panel).getByRole('button', { name: 'Book' }));
    const editor = await screen.findByTestId('appointment-editor');
    expect(within(editor).getByRole('combobox', { name: 'Client' })).toHaveValue('Ana Silva');
    expect(within(editor).getByLabelText('Time')).toHaveValue('17:30');

    fireEvent.click(within(editor).getByRole('button', { name: 'Save' }));
    expect(await within(panel).findByRole('status')).toHaveTextContent(
      `Booked for ${DateTime.fromISO(start).toLocal().toFormat('ccc, LLL d, h:mm a')}. The entry moved to filled.`,
    );
    expect(calls.callsTo('POST', '/agent/appointments')[0]?.body).toMatchObject({
      patientId: 101,
      durationMinutes: 45,
      waitlistEntryId: 11,
    });
    await waitFor(() => expect(within(panel).queryAllByTestId('waitlist-entry')).toHaveLength(0));
    expect(heard).toHaveBeenCalledTimes(1);
    window.removeEventListener('nuvo:appointment_created', heard);
  });
});
