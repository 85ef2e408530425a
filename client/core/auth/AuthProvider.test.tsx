import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { empty, enterDesktopHost, installFakeService, json, type RecordedCall, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { getToken } from '../api/request';
import { useAdminAuth } from './AdminAuthProvider';
import { useAuth, type AuthContextValue } from './AuthProvider';
import { useClientAuth } from './ClientAuthProvider';
import type { Therapist } from './types';

const LENA: Therapist = { id: 7, email: 'lena@example.org', full_name: 'Lena Ortiz', credential_type: 'licensed' };
const CACHED: Therapist = { ...LENA, full_name: 'Lena (cached)' };

let auth: AuthContextValue;
function Probe() {
  auth = useAuth();
  return <p data-testid="who">{auth.isLoading ? 'loading' : (auth.therapist?.full_name ?? 'nobody')}</p>;
}

async function settled(): Promise<string> {
  // A browser tab asks again a few times before it concludes nobody is signed in.
  await waitFor(() => expect(screen.getByTestId('who')).not.toHaveTextContent('loading'), { timeout: 3000 });
  return screen.getByTestId('who').textContent ?? '';
}

const otherRealms = { 'GET /auth/admin-me': empty(401), 'GET /client-auth/me': empty(401), 'POST /client-auth/refresh': empty(401) };

withCleanPlatform();

describe('clinician session bootstrap', () => {
  it.each<[string, boolean, Record<string, unknown>, string, boolean]>([
    ['signed in: the record, cached in the desktop host', true, { 'GET /auth/me': json(LENA) }, 'Lena Ortiz', true],
    [
      '401, refresh OK, second answer OK',
      true,
      { 'GET /auth/me': [empty(401), json(LENA)], 'POST /auth/refresh': json({ token: 't2' }) },
      'Lena Ortiz',
      true,
    ],
    [
      '401 and the refresh is refused: nobody, even with a token and a cache',
      true,
      { 'GET /auth/me': empty(401), 'POST /auth/refresh': empty(401) },
      'nobody',
      false,
    ],
    [
      '401 and the refresh cannot reach the service: the cached record',
      true,
      { 'GET /auth/me': empty(401), 'POST /auth/refresh': new TypeError('Failed to fetch') },
      'Lena (cached)',
      false,
    ],
    ['service failing (503) in the desktop host: the cached record', true, { 'GET /auth/me': empty(503) }, 'Lena (cached)', false],
    [
      'offline in the desktop host with a token: the cached record',
      true,
      { 'GET /auth/me': new TypeError('Failed to fetch') },
      'Lena (cached)',
      false,
    ],
    [
      'offline in a browser tab: nobody, the cache is not read',
      false,
      { 'GET /auth/me': new TypeError('Failed to fetch') },
      'nobody',
      false,
    ],
    ['500 in a browser tab, every time: nobody', false, { 'GET /auth/me': empty(500) }, 'nobody', false],
    [
      'a passing 502 in a browser tab: asks again and stays signed in',
      false,
      { 'GET /auth/me': [empty(502), json(LENA)] },
      'Lena Ortiz',
      false,
    ],
    [
      'a passing network failure in a browser tab, then a 401 and a refresh: signed in',
      false,
      {
        'GET /auth/me': [new TypeError('Failed to fetch'), empty(401), json(LENA)],
        'POST /auth/refresh': json({ ok: true }),
      },
      'Lena Ortiz',
      false,
    ],
  ])('%s', async (_name, desktop, script, expected, cacheWritten) => {
    if (desktop) enterDesktopHost();
    localStorage.setItem('nuvo_token', 't1');
    localStorage.setItem('nuvo_desktop_cached_therapist', JSON.stringify(CACHED));
    const service = installFakeService({ ...otherRealms, ...script } as never);
    renderInSessions(<Probe />);
    expect(await settled()).toBe(expected);
    const me = service.callsTo('GET', '/auth/me')[0];
    expect(me?.credentials).toBe(desktop ? 'omit' : 'include');
    expect(me?.headers.get('Authorization')).toBe(desktop ? 'Bearer t1' : null);
    const cache = localStorage.getItem('nuvo_desktop_cached_therapist');
    expect(cache === JSON.stringify(LENA)).toBe(cacheWritten);
  });

  it('does not open offline without a stored token, nor with a cache that does not parse', async () => {
    enterDesktopHost();
    localStorage.setItem('nuvo_desktop_cached_therapist', JSON.stringify(CACHED));
    installFakeService({ ...otherRealms, 'GET /auth/me': new TypeError('Failed to fetch') } as never);
    const first = renderInSessions(<Probe />);
    expect(await settled()).toBe('nobody');
    first.unmount();
    localStorage.setItem('nuvo_token', 't1');
    localStorage.setItem('nuvo_desktop_cached_therapist', '{not json');
    renderInSessions(<Probe />);
    expect(await settled()).toBe('nobody');
  });
});

describe('login, logout and refreshTherapist', () => {
  it('the desktop host keeps the access token in memory and the refresh token in the keyring; logout empties both', async () => {
    const keyring = enterDesktopHost();
    keyring.tokens.set('clinician', 'someone-elses');
    const service = installFakeService({
      ...otherRealms,
      'GET /auth/me': empty(401),
      'POST /auth/refresh': empty(401),
      'POST /auth/logout': json({ ok: true }),
    } as never);
    renderInSessions(<Probe />);
    await settled();
    act(() => auth.login('access', LENA));
    expect(screen.getByTestId('who')).toHaveTextContent('Lena Ortiz');
    expect(getToken()).toBe('access');
    // No refresh token came with this sign-in, so none from an earlier session may linger.
    await waitFor(() => expect(keyring.tokens.has('clinician')).toBe(false));
    act(() => auth.login('access', LENA, 'refresh'));
    await waitFor(() => expect(keyring.tokens.get('clinician')).toBe('refresh'));
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();

    await act(() => auth.logout());
    expect(service.callsTo('POST', '/auth/logout')[0]?.headers.get('Authorization')).toBe('Bearer access');
    expect(screen.getByTestId('who')).toHaveTextContent('nobody');
    expect(getToken()).toBeNull();
    expect(keyring.tokens.size).toBe(0);
    expect(localStorage.getItem('nuvo_desktop_cached_therapist')).toBeNull();
  });

  it('a desktop restart renews the session from the keyring without anything in web storage', async () => {
    const keyring = enterDesktopHost();
    keyring.tokens.set('clinician', 'kept-refresh');
    const service = installFakeService({
      ...otherRealms,
      'GET /auth/me': (call: RecordedCall) => (call.headers.get('Authorization') === 'Bearer renewed' ? json(LENA) : empty(401)),
      'POST /auth/refresh': json({ token: 'renewed', refresh_token: 'rotated' }),
    } as never);
    renderInSessions(<Probe />);
    expect(await settled()).toBe('Lena Ortiz');
    expect(service.callsTo('POST', '/auth/refresh')[0]?.headers.get('X-Refresh-Token')).toBe('kept-refresh');
    await waitFor(() => expect(keyring.tokens.get('clinician')).toBe('rotated'));
    expect(Object.keys(localStorage)).toEqual(['nuvo_desktop_cached_therapist']);
  });

  it('cookie mode keeps no tokens, and logout still signs out locally when the service is unreachable', async () => {
    localStorage.setItem('nuvo_token', 'left-over');
    installFakeService({
      ...otherRealms,
      'GET /auth/me': empty(401),
      'POST /auth/refresh': empty(401),
      'POST /auth/logout': new TypeError('Failed to fetch'),
    } as never);
    renderInSessions(<Probe />);
    await settled();
    act(() => auth.login('ignored', LENA, 'ignored'));
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(localStorage.getItem('nuvo_desktop_cached_therapist')).toBeNull();
    await act(() => auth.logout());
    expect(screen.getByTestId('who')).toHaveTextContent('nobody');
  });

  it('refreshTherapist takes a record as given, or asks the service and ignores failures', async () => {
    installFakeService({ ...otherRealms, 'GET /auth/me': [json(LENA), json({ ...LENA, full_name: 'Lena O.' }), empty(500)] } as never);
    renderInSessions(<Probe />);
    expect(await settled()).toBe('Lena Ortiz');
    await act(() => auth.refreshTherapist({ ...LENA, full_name: 'Given' }));
    expect(screen.getByTestId('who')).toHaveTextContent('Given');
    await act(() => auth.refreshTherapist());
    expect(screen.getByTestId('who')).toHaveTextContent('Lena O.');
    await act(() => auth.refreshTherapist());
    expect(screen.getByTestId('who')).toHaveTextContent('Lena O.');
  });
});

describe('accessors outside their provider', () => {
  it.each<[string, () => unknown, string]>([
    ['useAuth', useAuth, 'useAuth must be used inside AuthProvider'],
    ['useAdminAuth', useAdminAuth, 'useAdminAuth must be used inside AdminAuthProvider'],
    ['useClientAuth', useClientAuth, 'useClientAuth must be used inside ClientAuthProvider'],
  ])('%s throws', (_name, hook, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    function Bare() {
      hook();
      return null;
    }
    expect(() => render(<Bare />)).toThrow(message);
  });
});
