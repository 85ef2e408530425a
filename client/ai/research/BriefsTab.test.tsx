import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import { BriefsTab } from './BriefsTab';

withCleanPlatform();

const BRIEF = {
  id: 7,
  brief_type: 'crisis',
  title: 'Crisis care synthesis',
  topics: ['Safety planning'],
  content: 'Follow-up calls after discharge.',
  articles: [{ title: 'Safety planning after discharge', url: 'https://news.example.org/safety', source: 'Clinical Wire' }],
  saved: false,
  opened_at: null,
  created_at: '2026-03-02T06:00:00Z',
  local_date: '2026-03-01',
};

describe('research syntheses', () => {
  it('opening marks a brief read at once; a brief whose delete fails stays gone until the next load', async () => {
    const service = signedInAs('licensed', {
      'GET /research/briefs': json([BRIEF]),
      'POST /research/briefs/7/open': json({ error: 'Not now.' }, 500),
      'DELETE /research/briefs/7': json({ error: 'Could not delete.' }, 500),
    });
    renderInSessions(<BriefsTab />, '/briefs');
    const card = await screen.findByTestId('brief-card');
    expect(card).toHaveTextContent('Crisis');
    expect(card).toHaveTextContent('Mar 1, 2026');
    expect(card).toHaveTextContent('Unread');
    fireEvent.click(screen.getByRole('button', { name: /Crisis care synthesis/ }));
    await waitFor(() => expect(card).not.toHaveTextContent('Unread'));
    expect(await screen.findByText('Safety planning after discharge')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Delete brief' }));
    await waitFor(() => expect(service.callsTo('DELETE', '/research/briefs/7')).toHaveLength(1));
    expect(screen.queryByTestId('brief-card')).toBeNull();
    expect(screen.getByText('No research synthesis yet')).toBeInTheDocument();
  });
});
