import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageNavigation } from '../../api/navigation';
import { empty, installFakeService, json, resetPlatform } from '../../testing/fakeService';
import { sessionScript } from '../../testing/session';
import { renderPage } from '../../testing/render';

const signedOut = { ...sessionScript(null) };
const LENA = { id: 7, email: 'lena@example.org', full_name: 'Lena Ortiz', credential_type: 'licensed' };

let assign: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  resetPlatform();
  assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetPlatform();
});

const location = () => screen.getByTestId('location').textContent;
const flush = (ms = 0) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('verify-email page', () => {
  it('explains a link without a token and sends nothing', async () => {
    const service = installFakeService(signedOut);
    renderPage('/verify-email');
    expect(
      await screen.findByText('No verification token in the link. Make sure you copied the entire URL from your email.'),
    ).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/verify-email')).toHaveLength(0);
  });

  it('verifies, signs in, and opens the dashboard after 1.2 s', async () => {
    vi.useFakeTimers();
    const service = installFakeService({ ...signedOut, 'POST /auth/verify-email': json({ therapist: LENA }) });
    renderPage('/verify-email?token=abc');
    await flush();
    expect(screen.getByText('Email verified')).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/verify-email')).toHaveLength(1);
    expect(service.callsTo('POST', '/auth/verify-email')[0]?.body).toEqual({ token: 'abc' });
    await flush(1100);
    expect(location()).toBe('/verify-email?token=abc');
    await flush(200);
    // The dashboard's frame loads on demand, which takes real time.
    vi.useRealTimers();
    await waitFor(() => expect(location()).toBe('/dashboard'));
  });

  it('hands a phone link to the app first and waits 1.8 s before verifying here', async () => {
    vi.useFakeTimers();
    const service = installFakeService({
      ...signedOut,
      'POST /auth/verify-email': json({ error: 'This verification link is invalid or has expired.' }, 400),
    });
    renderPage('/verify-email?token=a%2Bb&app=ios');
    await flush();
    expect(assign).toHaveBeenCalledWith('nuvoapp://verify-email?token=a%2Bb');
    await flush(1700);
    expect(service.callsTo('POST', '/auth/verify-email')).toHaveLength(0);
    await flush(200);
    expect(screen.getByRole('alert')).toHaveTextContent('This verification link is invalid or has expired.');
  });

  it.each<[string, Response | Error, string]>([
    ['a refusal without text', empty(500), 'Verification failed.'],
    ['no network', new TypeError('Failed to fetch'), 'Network error. Please try again.'],
  ])('shows the fallback for %s', async (_name, answer, message) => {
    installFakeService({ ...signedOut, 'POST /auth/verify-email': answer });
    renderPage('/verify-email?token=abc');
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it('sends a signed-in visitor straight to the dashboard', async () => {
    const service = installFakeService({ ...signedOut, 'GET /auth/me': json(LENA) });
    renderPage('/verify-email?token=abc');
    expect(await screen.findByTestId('signed-in-name')).toHaveTextContent('Lena Ortiz');
    expect(location()).toBe('/dashboard');
    expect(service.callsTo('POST', '/auth/verify-email')).toHaveLength(0);
  });
});

describe('forgot-password page', () => {
  async function send(answer: Response) {
    installFakeService({ ...signedOut, 'POST /auth/forgot-password': answer });
    renderPage('/forgot-password');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: ' ada@example.org ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send reset link' }));
  }

  it('confirms with the address', async () => {
    await send(json({ ok: true }));
    expect(await screen.findByRole('status')).toHaveTextContent("ada@example.org, you'll receive a password reset link shortly.");
  });

  it.each<[string, Response, string]>([
    ['the service error', json({ error: 'Too many requests; try again shortly.' }, 429), 'Too many requests; try again shortly.'],
    ['the fallback', empty(500), 'Unable to send reset link. Please try again.'],
  ])('a refusal shows %s', async (_name, answer, message) => {
    await send(answer);
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });
});

describe('reset-password page', () => {
  async function submit(password: string, confirm: string) {
    fireEvent.change(await screen.findByLabelText(/^New password/), { target: { value: password } });
    fireEvent.change(screen.getByLabelText(/^Confirm new password/), { target: { value: confirm } });
    fireEvent.click(screen.getByRole('button', { name: 'Set new password' }));
  }

  it.each([
    ['short', 'other', 'Passwords do not match.'],
    ['short', 'short', 'Password must be at least 8 characters.'],
  ])('checks the match before the length (%s / %s)', async (password, confirm, message) => {
    const service = installFakeService(signedOut);
    renderPage('/reset-password?token=t');
    await submit(password, confirm);
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(service.callsTo('POST', '/auth/reset-password')).toHaveLength(0);
  });

  it('sets the password and goes to sign-in after 2.5 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const service = installFakeService({ ...signedOut, 'POST /auth/reset-password': json({ ok: true }) });
    renderPage('/reset-password?token=t');
    await submit('long enough', 'long enough');
    expect(await screen.findByText('Your password has been reset. Taking you to sign in…')).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/reset-password')[0]?.body).toEqual({ token: 't', password: 'long enough' });
    await flush(2300);
    expect(location()).toBe('/reset-password?token=t');
    await flush(200);
    await waitFor(() => expect(location()).toBe('/login'));
  });

  it.each<[string, Response, string]>([
    ['the service error', json({ error: 'This reset link is invalid or has expired.' }, 400), 'This reset link is invalid or has expired.'],
    ['the fallback', empty(500), 'Reset failed'],
  ])('a refusal shows %s', async (_name, answer, message) => {
    installFakeService({ ...signedOut, 'POST /auth/reset-password': answer });
    renderPage('/reset-password?token=t');
    await submit('long enough', 'long enough');
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });
});
