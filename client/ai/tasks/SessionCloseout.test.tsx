import { fireEvent, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import SessionCloseout from './SessionCloseout';

withCleanPlatform();

const CLOSEOUT = {
  id: 'c1',
  kind: 'post_session',
  status: 'proposed',
  title: 'Close out',
  proposed_actions: [],
  closeout: {
    clinical_note: 'Signed and locked',
    goals: null,
    progress: 'Fewer panic episodes this week.',
    homework: 'Thought log daily.',
    follow_up_task: 'Review homework at the start of the next session.',
    risk_level: null,
    risk_flag: null,
    supervision_flag: 'No supervision review required',
    cpt_code: '90837',
    icd10_codes: ['F41.1', 'F32.1'],
    billing_route: 'Self-pay',
    billing_state: 'No billing draft',
    next_appointment: null,
  },
};
const card = () => screen.getByTestId('session-closeout');

describe('session closeout', () => {
  it('shows what the signed note leaves behind, unknowns as unknown, and approves it', async () => {
    const approved = { ...CLOSEOUT, status: 'done', result_md: 'Closeout approved.' };
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/post-session/12': [json({ proposal: CLOSEOUT }), json({ proposal: approved })],
      'POST /assistant/proposals/c1/decision': json({ proposal: approved }),
    });
    renderInSessions(<SessionCloseout sessionId={12} />);
    await screen.findByText('Signed and locked');
    for (const text of [
      'CPT 90837 · F41.1, F32.1',
      'Self-pay · No billing draft',
      'Nothing is submitted automatically.',
      'Risk: Not assessed',
      'Not booked',
      'Thought log daily.',
    ])
      expect(card()).toHaveTextContent(text);
    fireEvent.click(screen.getByRole('button', { name: 'Approve closeout' }));
    expect(await screen.findByText('Closeout approved.')).toBeInTheDocument();
    expect(callsTo('POST', '/assistant/proposals/c1/decision')[0]?.body).toEqual({ decision: 'accept', feedback: '' });
    expect(screen.queryByRole('button', { name: 'Approve closeout' })).not.toBeInTheDocument();
  });

  it('sends a revision with the feedback typed', async () => {
    const { callsTo } = signedInAs('licensed', {
      'GET /assistant/post-session/12': json({ proposal: CLOSEOUT }),
      'POST /assistant/proposals/c1/decision': json({ proposal: { ...CLOSEOUT, id: 'c2' } }),
    });
    renderInSessions(<SessionCloseout sessionId={12} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Revise proposal' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Tell Nuvo what to change' }), { target: { value: 'Mention sleep' } });
    fireEvent.click(screen.getByRole('button', { name: 'Revise proposal' }));
    await waitFor(() =>
      expect(callsTo('POST', '/assistant/proposals/c1/decision')[0]?.body).toEqual({ decision: 'reiterate', feedback: 'Mention sleep' }),
    );
  });

  it('asks again once the note has been signed again, instead of showing the earlier signing’s closeout', async () => {
    const resigned = { ...CLOSEOUT, id: 'c3', closeout: { ...CLOSEOUT.closeout, progress: 'Sleep improving with the diary.' } };
    signedInAs('licensed', {
      'GET /assistant/post-session/12': [json({ proposal: CLOSEOUT }), json({ proposal: resigned })],
    });
    function Note() {
      const [signedAt, setSignedAt] = useState('2026-12-01T10:00:00.000Z');
      return (
        <>
          <button onClick={() => setSignedAt('2026-12-02T09:00:00.000Z')}>Sign again</button>
          <SessionCloseout sessionId={12} signedAt={signedAt} />
        </>
      );
    }
    renderInSessions(<Note />);
    await screen.findByText('Fewer panic episodes this week.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign again' }));
    expect(await screen.findByText('Sleep improving with the diary.')).toBeInTheDocument();
  });

  it("shows the service's refusal when the closeout cannot load", async () => {
    signedInAs('licensed', {
      'GET /assistant/post-session/12': json({ error: 'Sign the note first. The closeout is prepared from the signed note.' }, 409),
    });
    renderInSessions(<SessionCloseout sessionId={12} />);
    expect(
      await screen.findByText('Sign the note first. The closeout is prepared from the signed note.', {}, { timeout: 4000 }),
    ).toBeInTheDocument();
  });
});
