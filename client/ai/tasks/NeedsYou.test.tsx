import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import NeedsYou from './NeedsYou';

withCleanPlatform();

const PHQ = {
  id: 'p1',
  kind: 'overdue_assessment',
  status: 'proposed',
  title: 'Send Maya a PHQ-9',
  recommendation: 'Send it through the portal.',
  summary_md: 'Last scored 6 weeks ago.',
  proposed_actions: [{ type: 'send_assessment', label: 'Send PHQ-9' }],
};
const NOSHOW = {
  id: 'p2',
  kind: 'no_show_followup',
  status: 'proposed',
  title: 'Re-engage 2 recent no-shows',
  recommendation: '',
  summary_md: 'Two warm messages.',
  proposed_actions: [{ type: 'send_message' }, { type: 'send_message' }],
};
const ODD = { id: 'p3', kind: 'billing_cleanup', status: 'proposed', title: 'Tidy billing', proposed_actions: [] };
const DONE = { ...PHQ, id: 'p4', status: 'done', title: 'Already handled' };

const card = (title: string) => screen.getAllByTestId('needs-you-card').find((c) => c.textContent?.includes(title))!;

describe('Needs you', () => {
  it('groups waiting proposals under their titles and shows what each card offers', async () => {
    signedInAs('licensed', { 'GET /assistant/needs-you': json({ proposals: [PHQ, NOSHOW, ODD, DONE] }) });
    renderInSessions(<NeedsYou />, '/needs-you');
    await screen.findByText('Send Maya a PHQ-9');
    expect(screen.getAllByTestId('needs-you-group').map((g) => g.querySelector('h4')?.textContent)).toEqual([
      'Assessments due',
      'No-shows to re-engage',
      'Billing Cleanup',
    ]);
    expect(card('Send Maya a PHQ-9')).toHaveTextContent('Send it through the portal.');
    expect(card('Send Maya a PHQ-9')).toHaveTextContent('1 action ready');
    expect(card('Re-engage')).toHaveTextContent('Two warm messages.');
    expect(card('Re-engage')).toHaveTextContent('2 actions ready');
    expect(screen.queryByText('Already handled')).not.toBeInTheDocument();
  });

  it.each([
    ['Approve', 'accept', ''],
    ['Dismiss', 'deny', ''],
  ])('"%s" sends %s and the card leaves at once', async (button, decision, feedback) => {
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/needs-you': json({ proposals: [PHQ, NOSHOW] }),
      'POST /assistant/proposals/p1/decision': json({ proposal: { ...PHQ, status: 'done' } }),
    });
    renderInSessions(<NeedsYou />, '/needs-you');
    await screen.findByText('Send Maya a PHQ-9');
    fireEvent.click(within(card('Send Maya a PHQ-9')).getByRole('button', { name: button }));
    await waitFor(() => expect(screen.queryByText('Send Maya a PHQ-9')).not.toBeInTheDocument());
    expect(callsTo('POST', '/assistant/proposals/p1/decision')[0]?.body).toEqual({ decision, feedback });
    expect(screen.getByText('Re-engage 2 recent no-shows')).toBeInTheDocument();
  });

  it('"Edit" sends the trimmed change as a reiteration and cannot save a blank one', async () => {
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/needs-you': json({ proposals: [PHQ] }),
      'POST /assistant/proposals/p1/decision': json({ proposal: { ...PHQ, id: 'p9' } }),
    });
    renderInSessions(<NeedsYou />, '/needs-you');
    await screen.findByText('Send Maya a PHQ-9');
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    const save = screen.getByRole('button', { name: 'Save edit' });
    expect(save).toBeDisabled();
    fireEvent.change(screen.getByRole('textbox', { name: 'Tell Nuvo what to change' }), { target: { value: '  Add GAD-7  ' } });
    fireEvent.click(save);
    await waitFor(() => expect(callsTo('POST', '/assistant/proposals/p1/decision')).toHaveLength(1));
    expect(callsTo('POST', '/assistant/proposals/p1/decision')[0]?.body).toEqual({ decision: 'reiterate', feedback: 'Add GAD-7' });
  });

  it.each([
    ['the service’s sentence', json({ error: 'This proposal has already been decided.' }, 409), 'This proposal has already been decided.'],
    ['the fallback', json({}, 500), 'Could not update this proposal.'],
  ])('a failed decision keeps the card and shows %s', async (_label, answer, text) => {
    signedInAs('licensed', {
      'GET /assistant/needs-you': json({ proposals: [PHQ] }),
      'POST /assistant/proposals/p1/decision': answer,
    });
    renderInSessions(<NeedsYou />, '/needs-you');
    await screen.findByText('Send Maya a PHQ-9');
    fireEvent.click(screen.getByRole('button', { name: 'Approve' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(card('Send Maya a PHQ-9')).toBeInTheDocument();
  });

  it('a load failure (after the one quiet retry) offers "Retry", which loads again', async () => {
    signedInAs('licensed', {
      'GET /assistant/needs-you': [json({ error: 'down' }, 500), json({ error: 'down' }, 500), json({ proposals: [PHQ] })],
    });
    renderInSessions(<NeedsYou />, '/needs-you');
    expect(await screen.findByText('Could not load work waiting for you.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Send Maya a PHQ-9')).toBeInTheDocument();
  });

  it('says so when nothing waits', async () => {
    signedInAs('licensed', { 'GET /assistant/needs-you': json({ proposals: [DONE] }) });
    renderInSessions(<NeedsYou />, '/needs-you');
    expect(await screen.findByText('Nothing needs you right now.')).toBeInTheDocument();
  });
});
