import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { DateTime } from 'luxon';
import { beforeAll, describe, expect, it } from 'vitest';
import { pageNavigation } from '../../core/api/navigation';
import { enterDesktopHost, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import Schedule from './Schedule';
import ScheduleSettings from './ScheduleSettings';

withCleanPlatform();
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

const today = DateTime.local().startOf('day');
const at = (time: string) => DateTime.fromISO(`${today.toISODate()}T${time}`).toUTC().toISO({ suppressMilliseconds: true })!;
const session = {
  id: 1,
  patient_id: 101,
  display_name: 'Priya Raman',
  appointment_type: 'individual',
  scheduled_start: at('09:00'),
  duration_minutes: 50,
  status: 'scheduled',
  google_event_id: 'mirror-1',
};
const mirror = {
  google_event_id: 'mirror-1',
  display_name: 'Nuvo session',
  scheduled_start: at('09:00'),
  duration_minutes: 50,
  source_label: 'Work',
};
const dentist = {
  google_event_id: 'busy-1',
  display_name: 'Dentist',
  scheduled_start: at('13:00'),
  duration_minutes: 60,
  source_label: 'Personal',
  location: 'Harbor Dental',
  html_link: 'https://calendar.example/event/busy-1',
};

function service(events: Response | Error, more: Record<string, Response | Error | (Response | Error)[]> = {}) {
  return signedInAs('licensed', {
    'GET /agent/appointments': json([session]),
    'GET /google/events': events,
    'GET /patients': json([{ id: 101, first_name: 'Priya', last_name: 'Raman', client_id: 'C-101' }]),
    'GET /schedule/profile': json({ working_hours: null, telehealth_url: null, default_session_duration: 50 }),
    'GET /agent/appointments/conflicts': json({ conflicts: [] }),
    ...more,
  });
}

describe('outside calendar events on the schedule', () => {
  it('draws them read-only beside appointments, a mirrored one once, and opens a detail card', async () => {
    const calls = service(json({ events: [mirror, dentist] }));
    renderInSessions(<Schedule />, '/schedule');
    fireEvent.click(await screen.findByRole('radio', { name: 'Week' }));
    await screen.findByTestId('block-1');
    const blocks = screen.getAllByTestId('external-block');
    expect(blocks).toHaveLength(1);
    expect(blocks[0]).toHaveTextContent('Dentist');
    expect(within(blocks[0]!).queryByTestId(/^resize-/)).toBeNull();

    // The window asked for holds at least the 120 days before today and the 180 after; the
    // appointments are asked for the same days.
    const query = new URL(calls.callsTo('GET', '/google/events')[0]!.url, 'http://x').searchParams;
    const days = (value: string | null) => Math.round(DateTime.fromISO(value!).diffNow('days').days);
    const [back, ahead] = [days(query.get('start')), days(query.get('end'))];
    expect(back).toBeLessThanOrEqual(-120);
    expect(ahead).toBeGreaterThanOrEqual(180);
    expect(ahead - back).toBe(360);
    const listed = new URL(calls.callsTo('GET', '/agent/appointments')[0]!.url, 'http://x').searchParams;
    expect([days(listed.get('from')), days(listed.get('to'))]).toEqual([back, ahead]);

    fireEvent.click(blocks[0]!);
    const card = await screen.findByRole('dialog');
    expect(card).toHaveTextContent('Read-only from Google. Edit or move this event in the source calendar.');
    expect(card).toHaveTextContent('Personal');
    expect(within(card).getByRole('button', { name: 'Open in Google' })).toBeInTheDocument();
    expect(screen.queryByTestId('appointment-editor')).toBeNull();
  });

  it.each([
    ['a refusal', json({ error: 'Calendar provider unavailable.' }, 502)],
    ['a network failure', new Error('offline')],
    ['an answer without events', json({ events: 'none' })],
  ])('after %s the schedule shows its appointments and no failure', async (_case, answer) => {
    service(answer);
    renderInSessions(<Schedule />, '/schedule');
    // Before nine the appointment also stands under "up next", so it may show twice.
    expect((await screen.findAllByText('Priya Raman')).length).toBeGreaterThan(0);
    expect(screen.queryByText('Could not load the schedule.')).toBeNull();
    expect(screen.queryByText(/Calendar provider unavailable/)).toBeNull();
  });
});

describe('the connection result in the address', () => {
  it.each([
    ['connected', 'Google Calendar connected.'],
    ['denied', 'Connection cancelled.'],
    ['unconfigured', 'Google Calendar sync isn’t turned on yet.'],
    ['norefresh', 'Google didn’t return access. Try again and choose your account fresh.'],
    ['badstate', 'The connection link expired. Try again.'],
    ['nocode', 'Google didn’t complete the connection. Try again.'],
    ['constructor', 'Something went wrong connecting Google Calendar.'],
  ])('?google=%s says "%s" and leaves the address', async (word, sentence) => {
    service(json({ events: [] }));
    renderInSessions(<Schedule />, `/schedule?google=${word}`);
    expect(await screen.findByRole('status')).toHaveTextContent(sentence);
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/schedule$/));
  });
});

describe('the connection in the scheduling settings', () => {
  const settings = (status: object, more: Record<string, Response | Error | (Response | Error)[]> = {}) =>
    service(json({ events: [] }), {
      'GET /google/status': json(status),
      'GET /calendar-feed': json({ enabled: false, url: null }),
      'GET /agent/reminder-settings': json({ settings: {}, max_offsets: 4 }),
      'GET /jurisdiction/authorizations': json({ authorizations: [] }),
      'GET /jurisdiction/reference': json({ states: [], kinds: [], rule_prompts: [], disclaimer: '' }),
      ...more,
    });

  it('connects by leaving for the service once the session is known to be live', async () => {
    settings({ configured: true, connected: false });
    renderInSessions(<ScheduleSettings />, '/schedule/settings');
    fireEvent.click(await screen.findByRole('button', { name: 'Connect Google Calendar' }));
    await waitFor(() => expect(pageNavigation.assign).toHaveBeenCalledWith('/api/google/connect'));
  });

  it('says the check failed, and not that sync is off, when the session check before leaving fails', async () => {
    settings(
      { configured: true, connected: false },
      { 'GET /google/status': [json({ configured: true, connected: false }), new Error('offline')] },
    );
    renderInSessions(<ScheduleSettings />, '/schedule/settings');
    const button = await screen.findByRole('button', { name: 'Connect Google Calendar' });
    fireEvent.click(button);
    expect(await screen.findByRole('status')).not.toHaveTextContent('isn’t turned on');
    await waitFor(() => expect(button).not.toHaveAttribute('data-loading'));
    expect(pageNavigation.assign).not.toHaveBeenCalled();
  });

  it('in the desktop window, opens the consent address from the service in the system browser', async () => {
    enterDesktopHost();
    settings(
      { configured: true, connected: false },
      { 'POST /google/connect': json({ configured: true, url: 'https://nuvo.example/api/google/consent?state=s1' }) },
    );
    renderInSessions(<ScheduleSettings />, '/schedule/settings');
    fireEvent.click(await screen.findByRole('button', { name: 'Connect Google Calendar' }));
    expect(await screen.findByText('Finish connecting in your browser, then come back here.')).toBeInTheDocument();
    expect(window.__NUVO__!.invoke).toHaveBeenCalledWith('open_external_url', { url: 'https://nuvo.example/api/google/consent?state=s1' });
    expect(pageNavigation.assign).not.toHaveBeenCalled();
  });

  it('shows the account and disconnects after asking', async () => {
    const calls = settings(
      { configured: true, connected: true, email: 'dana@example.org', connected_at: '2026-11-02T16:00:00Z' },
      { 'POST /google/disconnect': json({ ok: true }) },
    );
    renderInSessions(<ScheduleSettings />, '/schedule/settings');
    expect(await screen.findByText('Connected as dana@example.org')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Disconnect' }));
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Disconnect' }));
    expect(await screen.findByText('Google Calendar disconnected.')).toBeInTheDocument();
    expect(calls.callsTo('POST', '/google/disconnect')).toHaveLength(1);
  });

  it('is hidden while the service has no connection to offer', async () => {
    settings({ configured: false, connected: false });
    renderInSessions(<ScheduleSettings />, '/schedule/settings');
    expect(await screen.findByText('Scheduling settings')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Connect Google Calendar' })).toBeNull());
    expect(screen.queryByTestId('outside-calendar')).toBeNull();
    // The reminder answer here leaves its settings out: the documented defaults stand in.
    expect(await screen.findByRole('checkbox', { name: '24 hours' })).toBeChecked();
    expect(screen.getByRole('checkbox', { name: '1 week' })).not.toBeChecked();
  });
});
