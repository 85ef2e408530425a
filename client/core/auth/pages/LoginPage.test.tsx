import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { empty, enterDesktopHost, installFakeService, json, withCleanPlatform } from '../../testing/fakeService';
import { sessionScript } from '../../testing/session';
import { getToken } from '../../api/request';
import { renderPage } from '../../testing/render';

const OWNER = { id: 4, email: 'omar@example.org', full_name: 'Omar Reyes', credential_type: 'licensed', practice_role: 'owner' };
const LENA = { id: 7, email: 'lena@example.org', full_name: 'Lena Ortiz', credential_type: 'licensed' };

const signedOut = { ...sessionScript(null), 'GET /auth/oauth/config': json({ google: { enabled: false }, apple: { enabled: false } }) };

withCleanPlatform();

async function submitPassword(email = 'lena@example.org', password = 'secret words') {
  fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: email } });
  fireEvent.change(screen.getByLabelText(/^Password/), { target: { value: password } });
  fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
}

const location = () => screen.getByTestId('location').textContent;

describe('sign-in page', () => {
  it('signs in and lands on the dashboard, or on the practice console for an owner', async () => {
    const service = installFakeService({ ...signedOut, 'POST /auth/login': json({ therapist: OWNER }) });
    renderPage('/login');
    await submitPassword();
    await waitFor(() => expect(location()).toBe('/practice-admin'));
    expect(service.callsTo('POST', '/auth/login')[0]?.body).toEqual({ email: 'lena@example.org', password: 'secret words' });
    expect(service.callsTo('POST', '/auth/login')[0]?.credentials).toBe('include');
    expect(await screen.findByTestId('signed-in-name')).toHaveTextContent('Omar Reyes');
  });

  it.each<[string, Response | Error, string]>([
    ['the service error', json({ error: 'Invalid email or password.' }, 401), 'Invalid email or password.'],
    ['the fallback without one', empty(500), 'Login failed'],
    ['the fallback when offline', new TypeError('Failed to fetch'), 'Login failed'],
  ])('a refusal shows %s', async (_name, answer, message) => {
    installFakeService({ ...signedOut, 'POST /auth/login': answer });
    renderPage('/login');
    await submitPassword();
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(location()).toBe('/login');
  });

  it('an unverified email shows the panel, and the resend button sends to the typed address', async () => {
    const service = installFakeService({
      ...signedOut,
      'POST /auth/login': json({ error: 'Please confirm your email first.', code: 'EMAIL_UNVERIFIED' }, 403),
      'POST /auth/resend-verification': [json({ error: 'Slow down.' }, 429), json({ ok: true })],
    });
    renderPage('/login');
    await submitPassword('new@example.org');
    expect(await screen.findByText('Email not verified')).toBeInTheDocument();
    expect(screen.getByText('Please confirm your email first.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Resend verification email' }));
    expect(await screen.findByText('Slow down.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Resend verification email' }));
    expect(await screen.findByText('Verification email sent. Check your inbox.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/resend-verification')[1]?.body).toEqual({ email: 'new@example.org' });
  });

  it('two-step: a wrong code, a different account, then a code that reads the record with the new token', async () => {
    const keyring = enterDesktopHost();
    const service = installFakeService({
      ...signedOut,
      'POST /auth/login': json({ requires_mfa: true, mfa_token: 'mfa-1' }),
      'POST /auth/mfa/login-verify': [empty(400), json({ token: 'access-9', refresh_token: 'refresh-9' })],
      'GET /auth/me': (call) => (call.headers.get('Authorization') === 'Bearer access-9' ? json(LENA) : empty(401)),
    });
    renderPage('/login');
    await submitPassword();
    expect(await screen.findByText('Two-step verification')).toBeInTheDocument();
    expect(screen.getByText('Enter the 6-digit code from your authenticator app.')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Code' }), { target: { value: 'ABCD-1234' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('That code did not match. Try again.');
    expect(service.callsTo('POST', '/auth/mfa/login-verify')[0]?.body).toEqual({ mfa_token: 'mfa-1', token_or_backup_code: 'ABCD-1234' });

    fireEvent.click(screen.getByRole('button', { name: 'Use a different account' }));
    expect(await screen.findByText('Sign in to Nuvo')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    fireEvent.change(await screen.findByRole('textbox', { name: 'Code' }), { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    await waitFor(() => expect(location()).toBe('/dashboard'));
    expect(getToken()).toBe('access-9');
    await waitFor(() => expect(keyring.tokens.get('clinician')).toBe('refresh-9'));
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();
  });

  it('shows the inactivity message and the staff heading', async () => {
    installFakeService(signedOut);
    renderPage('/staff/login?reason=idle');
    expect(await screen.findByText('You were signed out for inactivity. Please sign in again to continue.')).toBeInTheDocument();
    expect(screen.getByText('Practice staff')).toBeInTheDocument();
  });

  it.each([
    ['clinician', '/dashboard'],
    ['admin', '/practice-admin'],
  ])('sends a signed-in visitor on at once to their home (console mode %s)', async (mode, home) => {
    localStorage.setItem(`nuvo.practiceAdminMode.${OWNER.id}`, mode);
    installFakeService({ ...signedOut, 'GET /auth/me': json(OWNER) });
    renderPage('/login');
    await waitFor(() => expect(location()).toBe(home));
  });

  it('in a browser, a sign-in that came from the desktop app goes on to approve it', async () => {
    installFakeService({ ...signedOut, 'POST /auth/login': json({ therapist: LENA }) });
    renderPage('/login?desktop_login_code=ab%2Fc');
    await submitPassword();
    await waitFor(() => expect(location()).toBe('/desktop-login?code=ab%2Fc'));
  });

  it('offers an identity provider only when the service enables it', async () => {
    installFakeService({ ...signedOut, 'GET /auth/oauth/config': json({ apple: { enabled: true, client_id: 'com.example' } }) });
    renderPage('/login');
    expect(await screen.findByRole('button', { name: 'Sign in with Apple' })).toBeInTheDocument();
  });
});
