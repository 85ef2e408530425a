import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { CallsTab } from './CallsTab';

withCleanPlatform();

const calls = {
  threshold: 15,
  calls: [{ id: 3, call_date: '2030-05-06', minutes: 20, direction: 'outbound', note: '', client_label: 'J.R.', counts: true }],
  counted_hours: 0.33,
  counted_count: 1,
  uncounted_minutes: 0,
  uncounted_count: 0,
};

describe('deleting a call', () => {
  it('says why when the service refuses, and keeps the call', async () => {
    const service = installFakeService({
      'GET /hours/calls': json(calls),
      'DELETE /hours/calls/3': json({ error: 'This call is part of a submitted log.' }, 409),
    });
    renderInSessions(<CallsTab today="2030-05-07" onChanged={vi.fn()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('This call is part of a submitted log.');
    expect(service.callsTo('DELETE', '/hours/calls/3')).toHaveLength(1);
    expect(screen.getByText('J.R.')).toBeInTheDocument();
  });
});
