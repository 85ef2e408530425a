import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json } from '../../../core/testing/fakeService';
import { renderPage } from '../../../core/testing/render';
import { signedInAs } from '../../../core/testing/session';

const CLIENT = { id: 7, email: 'jordan@example.test', full_name: 'Jordan Reyes' };
const EXPIRED = json({ error: 'This sign-in link is invalid or expired.' }, 410);

describe('portal sign-in links', () => {
  it('an invite link hides the code field and still sends the token', async () => {
    const service = signedInAs(null, {
      'POST /client-auth/accept-invite': json({ token: 't', client: CLIENT }),
      'GET /client-portal/assessments': json({ assessments: [], trends: [] }),
    });
    renderPage('/client/accept-invite?token=link-token-1');
    await screen.findByRole('heading', { name: 'Accept your invitation' });
    expect(screen.queryByLabelText('Invite code')).toBeNull();
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'long-enough-1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Open my portal' }));
    await waitFor(() => expect(service.callsTo('POST', '/client-auth/accept-invite')).toHaveLength(1));
    expect(service.callsTo('POST', '/client-auth/accept-invite')[0]?.body).toMatchObject({
      token: 'link-token-1',
      accepted_terms: true,
    });
  });

  it('the typed code is shaped as it is typed and refused before sending when short', async () => {
    const service = signedInAs(null, {});
    renderPage('/portal/redeem');
    const code = await screen.findByLabelText('Invite code');
    fireEvent.change(code, { target: { value: 'nuvo nuvo ab12-cd34' } });
    expect((code as HTMLInputElement).value).toBe('NUVO-AB12-CD34');
    fireEvent.change(code, { target: { value: 'ab1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Open my portal' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('It should look like NUVO-XXXX-XXXX.');
    expect(service.callsTo('POST', '/client-auth/redeem')).toHaveLength(0);
  });

  it('a spent magic link says so once and offers to send a new one', async () => {
    const service = signedInAs(null, {
      'POST /client-auth/magic-link/verify': EXPIRED,
      'POST /client-auth/magic-link/request': json({ message: 'sent' }),
    });
    renderPage('/client/magic?token=used-once');
    expect(await screen.findByRole('heading', { name: 'This sign-in link is invalid or expired.' })).toBeVisible();
    expect(service.callsTo('POST', '/client-auth/magic-link/verify')).toHaveLength(1);
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'jordan@example.test' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send me a new link' }));
    expect(await screen.findByRole('status')).toHaveTextContent('we sent a secure recovery link');
  });

  it('a magic link that cannot reach the service says so, not that it expired', async () => {
    signedInAs(null, { 'POST /client-auth/magic-link/verify': new TypeError('offline') });
    renderPage('/client/magic?token=t');
    expect(await screen.findByRole('heading', { name: 'Could not sign you in with this link right now.' })).toBeVisible();
  });

  it('a recovery request the mail system cannot send still answers the same sentence, with a note', async () => {
    signedInAs(null, { 'POST /client-auth/forgot-password': json({ error: 'down' }, 503) });
    renderPage('/client/reset-password');
    fireEvent.change(await screen.findByLabelText('Email'), { target: { value: 'a@example.test' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send Recovery Link' }));
    const note = await screen.findByRole('status');
    expect(note).toHaveTextContent('we sent a secure recovery link');
    expect(note).toHaveTextContent('Our email system is having trouble right now');
  });

  it('the retired link format says so', async () => {
    signedInAs(null, {});
    renderPage('/portal/abc123');
    expect(await screen.findByText('This portal link format has been retired. Ask your clinician for a new link.')).toBeVisible();
  });
});
