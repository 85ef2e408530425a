import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeMobileShell, installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { DayWrap } from './DayWrap';

withCleanPlatform();

const notes = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ id: 100 + i, patient_id: i + 1, display_name: `Client ${i + 1}`, session_date: '2026-05-04' }));
const appointment = { id: 9, patient_name: 'Rowan Pike', scheduled_start: '2026-05-04T15:00:00Z' };

function open(role: 'associate' | 'licensed', script: Parameters<typeof installFakeService>[0]) {
  const service = installFakeService({ ...sessionScript(THERAPISTS[role]), ...script });
  renderInSessions(<DayWrap />, '/m/day-wrap');
  return service;
}

describe('day wrap-up', () => {
  it('closes the day once the last outcome is confirmed, with a vibration on the phone', async () => {
    const shell = fakeMobileShell({ haptics: { success: vi.fn() } });
    const service = open('associate', {
      'GET /sessions/unsigned': json({ sessions: [] }),
      'GET /agent/appointments/unconfirmed': json({ appointments: [appointment] }),
      'POST /agent/appointments/9/outcome': json({ hours_logged: true }),
    });
    expect(await screen.findByText('Confirm what happened · 1')).toBeInTheDocument();
    expect(screen.getByText('1 item to close out')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Happened' }));
    expect(await screen.findByText('Confirmed — 1 hour logged ✓')).toBeInTheDocument();
    expect(screen.getByText('Day closed out.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/agent/appointments/9/outcome')[0]?.body).toEqual({ outcome: 'happened' });
    expect(shell.haptics?.success).toHaveBeenCalled();
    expect(screen.getByRole('link', { name: /Log today’s hours/ })).toHaveAttribute('href', '/m/hours');
  });

  it('shows a failed save in the notice and keeps the buttons', async () => {
    open('associate', {
      'GET /sessions/unsigned': json({ sessions: [] }),
      'GET /agent/appointments/unconfirmed': json({ appointments: [appointment] }),
      'POST /agent/appointments/9/outcome': json({}, 500),
    });
    fireEvent.click(await screen.findByRole('button', { name: 'No-show' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not save');
    expect(screen.getByRole('button', { name: 'No-show' })).toBeInTheDocument();
  });

  it('never shows the day closed after a failed load', async () => {
    open('associate', {
      'GET /sessions/unsigned': json({ error: 'The notes service is down.' }, 500),
      'GET /agent/appointments/unconfirmed': json({ appointments: [] }),
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('The notes service is down.');
    expect(screen.queryByText('Day closed out.')).not.toBeInTheDocument();
    expect(screen.queryByText('Nothing pending')).not.toBeInTheDocument();
  });

  it('shows ten notes and a link to all of them; a licensed clinician sees no outcomes', async () => {
    const service = open('licensed', { 'GET /sessions/unsigned': json({ sessions: notes(12) }) });
    const list = await screen.findByRole('region', { name: 'Unsigned notes' });
    expect(
      within(list)
        .getAllByRole('link')
        .filter((l) => l.getAttribute('href')?.startsWith('/m/clients/')),
    ).toHaveLength(10);
    expect(within(list).getByRole('link', { name: 'View all 12 unsigned notes' })).toHaveAttribute('href', '/m/unsigned');
    expect(within(list).getAllByRole('link')[0]).toHaveAttribute('href', '/m/clients/1/session/100');
    expect(screen.getByText('12 items to close out')).toBeInTheDocument();
    expect(service.callsTo('GET', '/agent/appointments/unconfirmed')).toHaveLength(0);
    expect(screen.queryByText(/Log today’s hours/)).not.toBeInTheDocument();
  });
});
