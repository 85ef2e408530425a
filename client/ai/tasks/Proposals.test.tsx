import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import Proposals from './Proposals';

withCleanPlatform();

const NOSHOW = {
  id: 'p1',
  kind: 'no_show_followup',
  status: 'proposed',
  title: 'Re-engage 1 recent no-show',
  recommendation: 'Send Dana a warm check-in.',
  summary_md: '**Dana Wu**\n\nHi Dana, we missed you.',
  proposed_actions: [{ type: 'send_message', label: 'Text Dana Wu a reschedule link' }, { type: 'open_chart' }],
  result_md: null,
  error: null,
  events: [{ id: 1, event_type: 'proposed', detail: 'Nuvo drafted re-engagement messages.', created_at: '2026-12-13T10:00:00Z' }],
};
const DONE = {
  id: 'p2',
  kind: 'waitlist_fill',
  status: 'done',
  title: 'Fill the Tuesday opening',
  result_md: 'Slot held for Ana.',
  proposed_actions: [],
  events: [],
};
const detail = () => screen.getByTestId('proposal-detail');

describe('Assistant Proposals', () => {
  it('opens the proposal named in the address, else the first, and writes a selection back', async () => {
    signedInAs('licensed', { 'GET /assistant/proposals': json({ proposals: [NOSHOW, DONE] }) });
    renderInSessions(<Proposals />, '/proposals?proposal=p2');
    expect(await screen.findByText('Slot held for Ana.')).toBeInTheDocument();
    expect(within(detail()).getByText('Openings to fill')).toBeInTheDocument();
    expect(within(detail()).queryByRole('button', { name: 'Accept' })).not.toBeInTheDocument();

    fireEvent.click(screen.getAllByTestId('proposal-row')[0]!);
    expect(screen.getByTestId('location')).toHaveTextContent('/proposals?proposal=p1');
    for (const text of ['Summary', 'Nuvo recommends', 'Proposed actions', 'Timeline', 'Text Dana Wu a reschedule link', 'open chart'])
      expect(within(detail()).getByText(text)).toBeInTheDocument();
    expect(within(detail()).getByText('Nuvo drafted re-engagement messages.')).toBeInTheDocument();
  });

  it('accepts, reloads, and follows the work until it is done', async () => {
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/proposals': [
        json({ proposals: [NOSHOW] }),
        json({ proposals: [{ ...NOSHOW, status: 'executing' }] }),
        json({ proposals: [{ ...NOSHOW, status: 'done', result_md: 'Queued 1 re-engagement message.' }] }),
      ],
      'POST /assistant/proposals/p1/decision': json({ proposal: { ...NOSHOW, status: 'executing' } }),
    });
    renderInSessions(<Proposals />, '/proposals');
    await screen.findByText('Text Dana Wu a reschedule link');
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await waitFor(() => expect(callsTo('POST', '/assistant/proposals/p1/decision')[0]?.body).toEqual({ decision: 'accept', feedback: '' }));
    expect(await screen.findByText('Queued 1 re-engagement message.', {}, { timeout: 6000 })).toBeInTheDocument();
    expect(callsTo('GET', '/assistant/proposals')).toHaveLength(3);
  }, 10_000);

  it('reiterates only with feedback, then shows the revised proposal', async () => {
    const revised = { ...NOSHOW, id: 'p7', title: 'Re-engage Dana (revised)' };
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/proposals': [json({ proposals: [NOSHOW] }), json({ proposals: [revised] })],
      'POST /assistant/proposals/p1/decision': json({ proposal: revised }),
    });
    renderInSessions(<Proposals />, '/proposals');
    await screen.findByText('Text Dana Wu a reschedule link');
    const reiterate = screen.getByRole('button', { name: 'Reiterate' });
    expect(reiterate).toBeDisabled();
    fireEvent.change(screen.getByRole('textbox', { name: 'Tell Nuvo what to change before re-proposing' }), {
      target: { value: '   ' },
    });
    expect(reiterate).toBeDisabled();
    fireEvent.change(screen.getByRole('textbox', { name: 'Tell Nuvo what to change before re-proposing' }), {
      target: { value: ' Shorter, please ' },
    });
    fireEvent.click(reiterate);
    await waitFor(() => expect(callsTo('POST', '/assistant/proposals/p1/decision')).toHaveLength(1));
    await waitFor(() => expect(detail()).toHaveTextContent('Re-engage Dana (revised)'));
    expect(callsTo('POST', '/assistant/proposals/p1/decision')[0]?.body).toEqual({ decision: 'reiterate', feedback: 'Shorter, please' });
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent('/proposals?proposal=p7'));
  });

  it.each([
    ['the service’s sentence', json({ error: 'This proposal has already been decided.' }, 409), 'This proposal has already been decided.'],
    ['the fallback', json({}, 502), 'Decision failed.'],
  ])('a failed decision shows %s', async (_label, answer, text) => {
    signedInAs('licensed', {
      'GET /assistant/proposals': json({ proposals: [NOSHOW] }),
      'POST /assistant/proposals/p1/decision': answer,
    });
    renderInSessions(<Proposals />, '/proposals');
    await screen.findByText('Text Dana Wu a reschedule link');
    fireEvent.click(screen.getByRole('button', { name: 'Deny' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
  });

  it('shows the empty state', async () => {
    signedInAs('licensed', { 'GET /assistant/proposals': json({ proposals: [] }) });
    renderInSessions(<Proposals />, '/proposals');
    expect(await screen.findByText('No proposals yet.')).toBeInTheDocument();
  });

  it('on a phone shows the list, then one proposal with a way back', async () => {
    signedInAs('licensed', { 'GET /assistant/proposals': json({ proposals: [NOSHOW, DONE] }) });
    renderInSessions(<Proposals />, '/m/proposals');
    await screen.findByText('Fill the Tuesday opening');
    expect(screen.queryByTestId('proposal-detail')).not.toBeInTheDocument();
    fireEvent.click(screen.getAllByTestId('proposal-row')[1]!);
    expect(await screen.findByText('Slot held for Ana.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'All proposals' }));
    expect(screen.getAllByTestId('proposal-row')).toHaveLength(2);
  });

  it.each([
    [
      'names the client and the day in the locale',
      { client_name: 'Maya Chen', session_date: '2026-12-10' },
      "Close out Maya Chen's session of Dec 10, 2026",
    ],
    ['words it without a name the service left out', { session_date: '2026-12-10' }, 'Close out the session of Dec 10, 2026'],
    [
      'keeps the service title when the day is unreadable',
      { client_name: 'Maya Chen', session_date: 'soon' },
      "Close out Maya Chen's session of soon",
    ],
  ])('a closeout title %s', async (_, closeout, title) => {
    const proposal = {
      id: 'c1',
      kind: 'post_session',
      status: 'proposed',
      title: `Close out Maya Chen's session of ${closeout.session_date}`,
      closeout,
    };
    signedInAs('licensed', { 'GET /assistant/proposals': json({ proposals: [proposal] }) });
    renderInSessions(<Proposals />, '/proposals');
    expect(await within(await screen.findByTestId('proposal-row')).findByText(title)).toBeInTheDocument();
    expect(within(detail()).getByRole('heading', { name: title })).toBeInTheDocument();
  });
});
