import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { enterDesktopHost, installFakeService, json, type RecordedCall, withCleanPlatform } from '../testing/fakeService';
import { getToken } from '../api/request';
import { readAccessToken } from '../api/tokens';
import { sessionScript } from '../testing/session';
import { renderPage } from '../testing/render';

const LENA = { id: 7, email: 'lena@example.org', full_name: 'Lena Ortiz', credential_type: 'licensed' };
const OWNER = { ...LENA, practice_role: 'owner' };

const signedOut = {
  ...sessionScript(null),
  'GET /auth/oauth/config': json({ google: { enabled: true, client_id: 'g' }, apple: { enabled: true, client_id: 'a' } }),
  'GET /legal/current': json({ documents: [], needs: [] }),
  'GET /patients/alerts': json({ alerts: [] }),
};

const soon = () => new Date(Date.now() + 60_000).toISOString();
const location = () => screen.getByTestId('location').textContent;

withCleanPlatform();

describe('desktop sign-in page', () => {
  it('shows the desktop design and signs in through the browser, landing on the console for an owner', async () => {
    const keyring = enterDesktopHost();
    const service = installFakeService({
      ...signedOut,
      'POST /auth/desktop-login/start': json({
        code: 'abc',
        approve_url: 'http://127.0.0.1:8787/desktop-login?code=abc&provider=google',
        expires_at: soon(),
        interval_ms: 20,
      }),
      'GET /auth/desktop-login/status': [json({ status: 'pending' }), json({ status: 'approved', token: 'desk-token', therapist: OWNER })],
    });
    renderPage('/login');
    expect(await screen.findByText('Open your clinical workspace without opening the whole website.')).toBeInTheDocument();
    expect(screen.getByText('Offline AI for simple chat')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Client' })).toHaveAttribute('href', '/client/login');
    expect(screen.getByText('Use your already signed-in browser session, then return here.')).toBeInTheDocument();

    fireEvent.click(await screen.findByRole('button', { name: 'Continue with Google' }));
    expect(await screen.findByRole('button', { name: 'Waiting for browser approval...' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Continue with Apple' })).toBeDisabled();
    await waitFor(() => expect(location()).toBe('/practice-admin'));

    expect(window.__NUVO__?.invoke).toHaveBeenCalledWith('open_external_url', {
      url: 'http://127.0.0.1:8787/desktop-login?code=abc&provider=google',
    });
    expect(getToken()).toBe('desk-token');
    expect(keyring.tokens.has('clinician')).toBe(false);
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(service.callsTo('POST', '/auth/desktop-login/start')[0]?.body).toEqual({ source: 'desktop', provider_hint: 'google' });
  });

  it.each<[string, Response | Error, string]>([
    [
      'the expired message',
      json({ code: 'abc', approve_url: 'http://x/desktop-login?code=abc', interval_ms: 20 }),
      'That browser sign-in expired. Start again from Nuvo Desktop.',
    ],
    ['the general sentence for a network failure', new TypeError('Failed to fetch'), 'Browser sign-in failed.'],
  ])('a failed flow returns to idle with %s', async (_name, answer, message) => {
    enterDesktopHost();
    installFakeService({ ...signedOut, 'POST /auth/desktop-login/start': answer });
    renderPage('/login');
    fireEvent.click(await screen.findByRole('button', { name: 'Continue in browser' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.getByRole('button', { name: 'Continue in browser' })).toBeEnabled();
  });

  it('outside the desktop there is no browser flow', async () => {
    installFakeService({ ...signedOut, 'GET /auth/oauth/config': json({}) });
    renderPage('/login');
    expect(await screen.findByRole('link', { name: 'Continue as Client' })).toHaveAttribute('href', '/client/login');
    expect(screen.queryByRole('button', { name: 'Continue in browser' })).toBeNull();
  });
});

describe('approval page', () => {
  it('without a code it shows the missing-link message and sends nothing', async () => {
    const service = installFakeService({ ...signedOut, 'GET /auth/me': json(LENA) });
    renderPage('/desktop-login');
    expect(await screen.findByText('Desktop sign-in link is missing')).toBeInTheDocument();
    expect(screen.getByText('Return to Nuvo Desktop and start browser sign-in again.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/desktop-login/approve')).toHaveLength(0);
  });

  it.each([
    ['google', 'Continue to Google sign-in', '/login?desktop_login_code=a%26b&provider=google'],
    ['apple', 'Continue to Apple sign-in', '/login?desktop_login_code=a%26b&provider=apple'],
    [null, 'Continue to sign in', '/login?desktop_login_code=a%26b'],
  ])('signed out with provider %s links to sign-in', async (provider, label, href) => {
    installFakeService(signedOut);
    renderPage(`/desktop-login?code=a%26b${provider ? `&provider=${provider}` : ''}`);
    expect(await screen.findByText('Sign in in this browser')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: label })).toHaveAttribute('href', href);
  });

  it('signed in: a refusal shows its text, then approval succeeds', async () => {
    const service = installFakeService({
      ...signedOut,
      'GET /auth/me': json(LENA),
      'POST /auth/desktop-login/approve': [json({ error: 'This desktop sign-in was already approved.' }, 409), json({ ok: true })],
    });
    renderPage('/desktop-login?code=xyz');
    expect(await screen.findByText('Sign in to Nuvo Desktop')).toBeInTheDocument();
    expect(screen.getByTestId('approving-account')).toHaveTextContent('Lena Ortiz');
    fireEvent.click(screen.getByRole('button', { name: 'Approve desktop sign-in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('This desktop sign-in was already approved.');
    fireEvent.click(screen.getByRole('button', { name: 'Approve desktop sign-in' }));
    expect(await screen.findByText('Desktop sign-in approved')).toBeInTheDocument();
    expect(screen.getByText('You can close this tab and return to Nuvo Desktop.')).toBeInTheDocument();
    const call = service.callsTo('POST', '/auth/desktop-login/approve')[1] as RecordedCall;
    expect(call.body).toEqual({ code: 'xyz' });
    expect(call.credentials).toBe('include');
  });

  it('the browser sign-in page hands back to the approval page after signing in', async () => {
    installFakeService({ ...signedOut, 'POST /auth/login': json({ therapist: LENA }) });
    renderPage('/login?desktop_login_code=xyz');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: 'lena@example.org' } });
    fireEvent.change(screen.getByLabelText(/^Password/), { target: { value: 'secret words' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(location()).toBe('/desktop-login?code=xyz'));
  });
});

describe('client sign-in page', () => {
  it.each([
    ['the service error', json({ error: 'Invalid email or password.' }, 401), 'Invalid email or password.'],
    ['the fallback', new TypeError('Failed to fetch'), 'Unable to sign in.'],
  ])('a refusal shows %s', async (_name, answer, message) => {
    enterDesktopHost();
    installFakeService({ ...signedOut, 'POST /client-auth/login': answer });
    renderPage('/client/login');
    expect(await screen.findByTestId('desktop-sign-in')).toBeInTheDocument();
    fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: 'client@example.org' } });
    fireEvent.change(screen.getByLabelText(/^Password/), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it('signs in to the client realm and goes to the portal home', async () => {
    enterDesktopHost();
    const service = installFakeService({
      ...signedOut,
      'POST /client-auth/login': json({ token: 'ct', refresh_token: 'cr', client: { id: 3, email: 'client@example.org' } }),
    });
    renderPage('/client/login');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: ' client@example.org ' } });
    fireEvent.change(screen.getByLabelText(/^Password/), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(location()).toBe('/client/home'));
    expect(service.callsTo('POST', '/client-auth/login')[0]?.body).toEqual({ email: 'client@example.org', password: 'pw' });
    expect(readAccessToken('client')).toBe('ct');
    expect(localStorage.getItem('nuvo_client_token')).toBeNull();
  });
});
