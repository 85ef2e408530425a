import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderPage } from '../../core/testing/render';

withCleanPlatform();

const SHARE = {
  trainee_name: 'Tess Nguyen',
  supervisor_name: 'Dr. Lena Ortiz',
  items: [
    { id: 5, client_label: 'R.P.', title: 'Pacing exposure', details: 'Hold the pace?', priority: 'high' },
    { id: 6, client_label: null, title: 'Self-disclosure', details: '', priority: 'normal' },
  ],
};

describe('supervisor share page', () => {
  it('shows the questions with initials, and keeps a refused reply in its box', async () => {
    const service = installFakeService({
      'GET /supervision-share/T0K': json(SHARE),
      'POST /supervision-share/T0K/reply': [json({ error: 'This link is no longer available.' }, 410), json({ id: 1 }, 201)],
    });
    renderPage('/supervision-share/T0K');
    const [first, second] = await screen.findAllByTestId('shared-question');
    expect(first).toHaveTextContent('R.P.');
    expect(first).toHaveTextContent('high');
    expect(second).toHaveTextContent('General (no client)');
    expect(screen.getByRole('textbox', { name: 'Your name' })).toHaveValue('Dr. Lena Ortiz');

    const box = within(first!).getByRole('textbox', { name: 'Type a reply…' });
    fireEvent.change(box, { target: { value: '  Keep the pace.  ' } });
    fireEvent.click(within(first!).getByRole('button', { name: 'Send reply' }));
    expect(await within(first!).findByRole('alert')).toHaveTextContent('This link is no longer available.');
    expect(box).toHaveValue('  Keep the pace.  ');
    fireEvent.click(within(first!).getByRole('button', { name: 'Send reply' }));
    expect(await within(first!).findByRole('status')).toHaveTextContent('Reply sent — it will appear in their supervision notes.');
    expect(service.callsTo('POST', '/supervision-share/T0K/reply')[1]?.body).toEqual({
      item_id: 5,
      text: 'Keep the pace.',
      author_name: 'Dr. Lena Ortiz',
    });
    // The supervisor has no account: nothing of a session goes with the call.
    expect(service.callsTo('POST', '/supervision-share/T0K/reply')[1]?.credentials).toBe('omit');
  });

  it.each([
    ['nothing queued', json({ ...SHARE, items: [] }), 'Nothing queued right now.'],
    ['a revoked link', json({ error: 'This link is no longer available.' }, 410), 'Ask your supervisee for a new link.'],
  ])('says so for %s', async (_case, answer, sentence) => {
    installFakeService({ 'GET /supervision-share/T0K': answer });
    renderPage('/supervision-share/T0K');
    expect(await screen.findByText(sentence)).toBeInTheDocument();
  });
});
