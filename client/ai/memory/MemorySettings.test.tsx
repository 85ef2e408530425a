import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import MemorySettings from './MemorySettings';

withCleanPlatform();

const MINE = { memory_md: '- Writes DAP notes.\n- Prefers short summaries.', last_dreamed_at: null, updated_at: '2026-03-02T10:00:00Z' };
const MAYA = {
  patient_id: 7,
  display_name: 'Maya Chen',
  client_id: 'C-007',
  memory_md: '- Panic attacks on the subway; practising interoceptive exposure.',
  last_dreamed_at: '2026-03-03T04:00:00Z',
  updated_at: '2026-03-03T04:00:00Z',
};
const SUMMARY = { id: 3, summary: 'Talked through a safety plan for a client with rising PHQ-9.', created_at: '2026-03-01T18:00:00Z' };
const FULL = { enabled: true, therapist: MINE, patients: [MAYA], conversations: [SUMMARY] };

function open(more: Parameters<typeof signedInAs>[1] = {}) {
  const service = signedInAs('licensed', { 'GET /memory/overview': json(FULL), ...more });
  renderInSessions(<MemorySettings />, '/settings?section=Nuvo');
  return service;
}

const memorySwitch = () => screen.findByRole('switch', { name: /What Nuvo remembers/ });

describe('long-term memory in settings', () => {
  it.each([
    {
      what: 'a client memory',
      entry: 'Maya Chen',
      question: 'Forget what Nuvo remembers about this client? Nuvo rebuilds it from the chart next time.',
      call: 'DELETE /memory/patient/7',
      after: { ...FULL, patients: [] },
    },
    {
      what: 'a conversation summary',
      entry: 'Talked through a safety plan',
      question: 'Forget this conversation summary?',
      call: 'DELETE /memory/summary/3',
      after: { ...FULL, conversations: [] },
    },
  ])('forgets $what only after the confirmation, then reloads the list', async ({ entry, question, call, after }) => {
    const [method, path] = call.split(' ') as [string, string];
    const service = open({ 'GET /memory/overview': [json(FULL), json(after)], [call]: json({ ok: true }) });
    const row = (await screen.findByText(new RegExp(entry))).closest<HTMLElement>('.mantine-Paper-root')!;

    fireEvent.click(within(row).getByRole('button', { name: 'Forget' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog).toHaveTextContent(question);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.callsTo(method, path)).toHaveLength(0);

    fireEvent.click(within(row).getByRole('button', { name: 'Forget' }));
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Forget' }));
    await waitFor(() => expect(service.callsTo(method, path)).toHaveLength(1));
    await waitFor(() => expect(screen.queryByText(new RegExp(entry))).toBeNull());
  });

  it('turns memory off, then re-reads the clinician record', async () => {
    const service = open({
      'POST /settings': json({ ok: true }),
      'GET /memory/overview': [json(FULL), json({ ...FULL, enabled: false })],
    });
    const toggle = await memorySwitch();
    expect(toggle).toBeChecked();
    fireEvent.click(toggle);
    await waitFor(() => expect(service.callsTo('POST', '/settings')).toHaveLength(1));
    expect(service.callsTo('POST', '/settings')[0]!.body).toEqual({ key: 'ai_memory_enabled', value: false });
    await waitFor(() => expect(service.callsTo('GET', '/auth/me')).toHaveLength(2));
    expect(toggle).not.toBeChecked();
    expect(screen.getByText(/Memory is off\./)).toBeInTheDocument();
  });

  it('puts the switch back and says why when the service refuses the change', async () => {
    const service = open({ 'POST /settings': json({ error: 'Settings are read-only during maintenance.' }, 503) });
    const toggle = await memorySwitch();
    await screen.findByText('Maya Chen');
    fireEvent.click(toggle);
    expect(await screen.findByRole('alert')).toHaveTextContent('Settings are read-only during maintenance.');
    expect(toggle).toBeChecked();
    expect(screen.queryByText(/Memory is off\./)).toBeNull();
    expect(service.callsTo('GET', '/auth/me')).toHaveLength(1);
  });

  it('saves a corrected how-you-work text and reports a failed refresh in a sentence', async () => {
    const edited = '- Writes BIRP notes now.';
    const service = open({
      'PUT /memory/therapist': json({ memory: { ...MINE, memory_md: edited } }),
      'POST /memory/therapist/refresh': new Error('offline'),
    });
    await screen.findByText('Writes DAP notes.');
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Edit How you work' }), { target: { value: edited } });
    fireEvent.click(screen.getByRole('button', { name: 'Save memory' }));
    await waitFor(() => expect(service.callsTo('PUT', '/memory/therapist')).toHaveLength(1));
    expect(service.callsTo('PUT', '/memory/therapist')[0]!.body).toEqual({ memory_md: edited });
    await waitFor(() => expect(screen.queryByRole('textbox', { name: 'Edit How you work' })).toBeNull());

    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not refresh memory.');
  });

  it('says plainly when there is nothing remembered, and when the overview cannot load', async () => {
    let resting = true;
    open({
      'GET /memory/overview': () =>
        resting ? json({ error: 'Memory is resting.' }, 500) : json({ enabled: true, therapist: null, patients: [], conversations: [] }),
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('Memory is resting.');
    resting = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText(/Nuvo hasn’t noted how you work yet/)).toBeInTheDocument();
    expect(screen.getByText(/No client memories yet/)).toBeInTheDocument();
    expect(screen.getByText(/No conversation summaries yet/)).toBeInTheDocument();
  });
});
