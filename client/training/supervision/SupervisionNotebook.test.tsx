import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import SupervisionNotebook from './SupervisionNotebook';

withCleanPlatform();

const ITEMS = [
  {
    id: 11,
    title: 'Pacing exposure',
    details: '',
    patient_id: 7,
    priority: 'normal',
    source: 'manual',
    status: 'open',
    created_at: '2026-05-01T10:00:00Z',
  },
];

function open(answers: Record<string, Response | Response[]> = {}) {
  const service = installFakeService({
    ...sessionScript('trainee'),
    'GET /patients': json([{ id: 7, display_name: 'Rowan Pike', client_id: 'C-0007' }]),
    'GET /agent/trainee/supervision-items': json({ items: ITEMS }),
    'GET /agent/trainee/supervision-action-items': json({ items: [] }),
    'GET /agent/trainee/supervisor-feedback': json({ feedback: [] }),
    'GET /agent/trainee/supervision-share': json({ links: [] }),
    ...answers,
  });
  renderInSessions(<SupervisionNotebook />, '/t/supervision');
  return service;
}

const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save this notebook page' }));

describe('supervision notebook', () => {
  it('saving with only a ticked question posts a supervision session and no item', async () => {
    const service = open({ 'POST /agent/trainee/supervision-session': json({}, 201) });
    const item = await screen.findByTestId('open-item');
    fireEvent.click(within(item).getByRole('checkbox'));
    save();
    expect(await screen.findByText('Saved. This client’s supervision notebook is updated.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/agent/trainee/supervision-session')[0]?.body).toEqual({
      patient_id: 7,
      discussion_notes: '',
      discussed_item_ids: [11],
      action_items: [],
    });
    expect(service.callsTo('POST', '/agent/trainee/supervision-items')).toHaveLength(0);
  });

  it('says so when there is nothing to save, and calls nothing', async () => {
    const service = open();
    await screen.findByTestId('open-item');
    save();
    expect(await screen.findByRole('alert')).toHaveTextContent('Nothing to save yet');
    expect(service.calls.filter((call) => call.method === 'POST' && call.path.includes('supervision'))).toHaveLength(0);
  });

  it('keeps what the supervisor said on the page when the save is refused', async () => {
    open({ 'POST /agent/trainee/supervision-session': json({ error: 'One of the checked questions is no longer there.' }, 404) });
    await screen.findByTestId('open-item');
    const notes = screen.getByRole('textbox', { name: 'What did your supervisor say?' });
    fireEvent.change(notes, { target: { value: 'Hold the pace; explain the rationale.' } });
    save();
    expect(await screen.findByRole('alert')).toHaveTextContent('One of the checked questions is no longer there.');
    expect(notes).toHaveValue('Hold the pace; explain the rationale.');
  });

  it('shows a sentence and a retry when the notebook cannot be read at all', async () => {
    open({
      'GET /patients': json({ error: 'Service unavailable.' }, 503),
      'GET /agent/trainee/supervision-items': json({}, 503),
      'GET /agent/trainee/supervision-action-items': json({}, 503),
      'GET /agent/trainee/supervisor-feedback': json({}, 503),
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('Service unavailable.');
    expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();
  });
});
