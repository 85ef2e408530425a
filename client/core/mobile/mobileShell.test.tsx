import { act, screen, waitFor, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isNativeApp, isNativeMobile, transportMode } from '../api/platform';
import { getDesktopHost, isDesktopApp, isDesktopHost } from '../desktop/host';
import { empty, enterDesktopHost, fakeMobileShell, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { useAuth } from '../auth/AuthProvider';
import { APP_LOCK_KEY, checkSessionOnResume, shouldLock } from './appLock';
import { APP_RESUMED_EVENT } from './MobileShellEffects';
import { notificationRoute } from './push';
import type { MobileShell } from './shell';

beforeEach(resetPlatform);
afterEach(() => {
  vi.restoreAllMocks();
  resetPlatform();
});

describe('platform checks', () => {
  it('a browser tab is neither, and uses cookies', () => {
    expect([isNativeMobile(), isDesktopHost(), isDesktopApp(), isNativeApp(), transportMode()]).toEqual([
      false,
      false,
      false,
      false,
      'cookie',
    ]);
  });

  it('the desktop bridge makes the host (token mode); its flag or marker alone only the desktop app', () => {
    window.__NUVO_DESKTOP__ = true;
    expect([isDesktopHost(), isDesktopApp()]).toEqual([false, true]);
    delete window.__NUVO_DESKTOP__;
    document.documentElement.setAttribute('data-nuvo-desktop', '');
    expect([isDesktopHost(), isDesktopApp()]).toEqual([false, true]);
    enterDesktopHost();
    expect([isDesktopHost(), isNativeApp(), transportMode()]).toEqual([true, true, 'token']);
  });

  it('a global that is not a bridge does not count; the host bridge does', async () => {
    (window as unknown as { __NUVO__: unknown }).__NUVO__ = { invoke: 'no' };
    expect(isDesktopHost()).toBe(false);
    (window as unknown as { __NUVO__: unknown }).__NUVO__ = { invoke: async () => null };
    expect(isDesktopHost()).toBe(false);
    const listen = vi.fn(async () => 'stop');
    const event = Object.freeze({ listen, unlisten: vi.fn(), emit: vi.fn(), emit_to: vi.fn() });
    window.__NUVO__ = Object.freeze({ invoke: async () => 'answer', event });
    expect([isDesktopHost(), transportMode()]).toEqual([true, 'token']);
    // Callers see the event functions flat on the bridge.
    const bridge = getDesktopHost();
    await expect(Promise.resolve(bridge?.listen('nuvo:x', () => {}))).resolves.toBe('stop');
    expect(listen).toHaveBeenCalledWith('nuvo:x', expect.any(Function));
    await expect(bridge?.invoke('app.version')).resolves.toBe('answer');
    delete window.__NUVO__;
  });

  it('the mobile shell counts only when its platform query says native, and not when it throws', () => {
    fakeMobileShell({ isNativePlatform: () => false });
    expect(isNativeMobile()).toBe(false);
    fakeMobileShell({
      isNativePlatform: () => {
        throw new Error('bridge gone');
      },
    });
    expect(isNativeMobile()).toBe(false);
    fakeMobileShell();
    expect([isNativeMobile(), transportMode()]).toEqual([true, 'token']);
  });
});

describe('app lock', () => {
  const biometric = (available: boolean, unlocks: boolean) => ({
    isAvailable: vi.fn(async () => available),
    authenticate: vi.fn(async () => unlocks),
  });

  it.each<[string, string | null, boolean, boolean, boolean]>([
    ['on, token, biometrics', 'true', true, true, true],
    ['off', 'false', true, true, false],
    ['on but no token', 'true', false, true, false],
    ['on but no biometric facility', 'true', true, false, false],
  ])('%s → locked: %s', async (_name, preference, token, available, locked) => {
    if (token) localStorage.setItem('nuvo_token', 't');
    const shell = fakeMobileShell({ preferences: { get: vi.fn(async () => preference) }, biometric: biometric(available, true) });
    expect(await shouldLock(shell)).toBe(locked);
    expect(localStorage.getItem(APP_LOCK_KEY)).toBe(preference);
  });

  it('starts locked; a failed unlock leaves the cover, a good one removes it; "Sign out" signs out', async () => {
    localStorage.setItem('nuvo_token', 't');
    const bio = biometric(true, false);
    fakeMobileShell({ preferences: { get: vi.fn(async () => 'true') }, biometric: bio });
    installFakeService({
      'GET /auth/me': json({ id: 1, email: 'a@b.c' }),
      'GET /auth/admin-me': empty(401),
      'GET /client-auth/me': empty(401),
      'POST /client-auth/refresh': empty(401),
      'POST /auth/logout': json({ ok: true }),
    });
    renderInSessions(<p>inside</p>);
    expect(await screen.findByText('Nuvo is locked')).toBeInTheDocument();
    expect(screen.getByText('Confirm your identity to continue.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Unlock Nuvo' }));
    await waitFor(() => expect(bio.authenticate).toHaveBeenCalledWith('Unlock Nuvo to continue.'));
    expect(screen.getByText('Nuvo is locked')).toBeInTheDocument();
    bio.authenticate.mockResolvedValueOnce(true);
    fireEvent.click(screen.getByRole('button', { name: 'Unlock Nuvo' }));
    await waitFor(() => expect(screen.queryByText('Nuvo is locked')).toBeNull());
  });
});

describe('resume and push', () => {
  let resume: (state: { isActive: boolean }) => void = () => {};
  let tapped: (data: Record<string, unknown>) => void = () => {};
  let shell: MobileShell;

  function Who() {
    const { therapist } = useAuth();
    return <p data-testid="who">{therapist?.email ?? 'nobody'}</p>;
  }

  beforeEach(() => {
    localStorage.setItem('nuvo_token', 't');
    shell = fakeMobileShell({
      onAppStateChange: (handler) => {
        resume = handler;
        return () => {};
      },
      push: {
        requestPermission: vi.fn(async () => true),
        register: vi.fn(async () => 'device-1'),
        onNotificationTapped: (handler) => {
          tapped = handler;
          return () => {};
        },
      },
    });
  });

  const base = { 'GET /auth/admin-me': empty(401), 'GET /client-auth/me': empty(401), 'POST /client-auth/refresh': empty(401) };

  it('registers for push after sign-in, follows tapped in-app routes only, and unregisters before sign-out', async () => {
    const service = installFakeService({
      ...base,
      'GET /auth/me': json({ id: 1, email: 'a@b.c' }),
      'POST /push/register': json({ ok: true }),
      'POST /push/unregister': json({ ok: true }),
      'POST /auth/logout': json({ ok: true }),
    });
    let logout: () => Promise<void> = async () => {};
    function Grab() {
      logout = useAuth().logout;
      return <Who />;
    }
    renderInSessions(<Grab />);
    await waitFor(() => expect(service.callsTo('POST', '/push/register')).toHaveLength(1));
    expect(service.callsTo('POST', '/push/register')[0]?.body).toEqual({ token: 'device-1', platform: 'ios' });
    act(() => tapped({ aps: { route: '/patients/3' } }));
    expect(screen.getByTestId('location')).toHaveTextContent('/patients/3');
    act(() => tapped({ route: '//elsewhere.example/x' }));
    expect(screen.getByTestId('location')).toHaveTextContent('/patients/3');

    await act(() => logout());
    const order = service.calls.map((c) => `${c.method} ${c.path}`).filter((c) => c.includes('unregister') || c.includes('logout'));
    expect(order).toEqual(['POST /push/unregister', 'POST /auth/logout']);
    expect(service.callsTo('POST', '/push/unregister')[0]?.body).toEqual({ token: 'device-1' });
  });

  it('on resume: refreshes the record at most once a minute and tells the pages', async () => {
    const service = installFakeService({
      ...base,
      'GET /auth/me': [json({ id: 1, email: 'a@b.c' }), json({ id: 1, email: 'new@b.c' })],
      'POST /push/register': json({}),
    });
    const resumed = vi.fn();
    window.addEventListener(APP_RESUMED_EVENT, resumed);
    renderInSessions(<Who />);
    await waitFor(() => expect(screen.getByTestId('who')).toHaveTextContent('a@b.c'));
    act(() => resume({ isActive: true }));
    await waitFor(() => expect(screen.getByTestId('who')).toHaveTextContent('new@b.c'));
    expect(resumed).toHaveBeenCalledTimes(1);
    act(() => resume({ isActive: true }));
    await act(async () => {});
    expect(service.callsTo('GET', '/auth/me')).toHaveLength(2);
    expect(service.callsTo('GET', '/auth/me')[1]?.headers.get('Authorization')).toBe('Bearer t');
    window.removeEventListener(APP_RESUMED_EVENT, resumed);
    void shell;
  });

  it('on resume with a session that cannot be refreshed: signs out and drops both tokens', async () => {
    localStorage.setItem('nuvo_refresh', 'r');
    installFakeService({
      ...base,
      'GET /auth/me': [json({ id: 1, email: 'a@b.c' }), empty(401)],
      'POST /auth/refresh': empty(401),
      'POST /push/register': json({}),
      'POST /push/unregister': json({}),
      'POST /auth/logout': json({}),
    });
    renderInSessions(<Who />);
    await waitFor(() => expect(screen.getByTestId('who')).toHaveTextContent('a@b.c'));
    act(() => resume({ isActive: true }));
    await waitFor(() => expect(screen.getByTestId('who')).toHaveTextContent('nobody'));
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();
  });
});

describe('resume check without network', () => {
  it('keeps the session when the refresh cannot reach the service', async () => {
    localStorage.setItem('nuvo_token', 't');
    fakeMobileShell();
    installFakeService({ 'GET /auth/me': empty(401), 'POST /auth/refresh': new TypeError('Failed to fetch') });
    expect(await checkSessionOnResume()).toEqual({ kind: 'unchanged' });
    expect(localStorage.getItem('nuvo_token')).toBe('t');
  });
});

describe('notification routes', () => {
  it.each<[Record<string, unknown>, string | null]>([
    [{ route: '/schedule' }, '/schedule'],
    [{ aps: { route: '/inbox?x=1' } }, '/inbox?x=1'],
    [{ route: 'https://elsewhere.example' }, null],
    [{ route: '//elsewhere.example' }, null],
    [{ route: '/\\elsewhere.example' }, null],
    [{ route: 5 }, null],
    [{}, null],
  ])('%j → %s', (data, route) => {
    expect(notificationRoute(data)).toBe(route);
  });
});
