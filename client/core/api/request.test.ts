import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { empty, enterDesktopHost, fakeMobileShell, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { errorMessage, RequestError } from './errors';
import { pageNavigation } from './navigation';
import type { FakeKeyring } from '../testing/fakeKeyring';
import { adminFetch, apiFetch, apiUpload, clientFetch, getToken, refreshSession, setToken } from './request';
import { readAccessToken, writeAccessToken } from './tokens';

let assign: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  resetPlatform();
  assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
});
afterEach(() => {
  assign.mockRestore();
  resetPlatform();
});

const bearerOf = (headers: Headers) => headers.get('Authorization');

describe('token mode (desktop host)', () => {
  let keyring: FakeKeyring;
  beforeEach(() => {
    keyring = enterDesktopHost();
    setToken('old-access');
    keyring.tokens.set('clinician', 'old-refresh');
  });

  it('sends the service address, the bearer, JSON and no cookies; the caller’s headers win', async () => {
    const service = installFakeService({ 'POST /patients': json({ id: 1 }, 201) });
    await apiFetch('/patients', { method: 'POST', body: '{}', headers: { 'Content-Type': 'text/plain', 'X-Extra': 'yes' } });
    const [call] = service.calls;
    expect(call?.url).toBe('http://127.0.0.1:8787/api/patients');
    expect(call?.credentials).toBe('omit');
    expect(bearerOf(call!.headers)).toBe('Bearer old-access');
    expect(call?.headers.get('Content-Type')).toBe('text/plain');
    expect(call?.headers.get('X-Extra')).toBe('yes');
  });

  it('two requests refused at once cause one refresh, then each retries once with the new token', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const service = installFakeService({
      'GET /a': (call) => (bearerOf(call.headers) === 'Bearer new-access' ? json({ a: 1 }) : empty(401)),
      'GET /b': (call) => (bearerOf(call.headers) === 'Bearer new-access' ? json({ b: 1 }) : empty(401)),
      'POST /auth/refresh': async () => {
        await gate;
        return json({ token: 'new-access', refresh_token: 'new-refresh' });
      },
    });
    const both = Promise.all([apiFetch('/a'), apiFetch('/b')]);
    await vi.waitFor(() => expect(service.callsTo('POST', '/auth/refresh')).toHaveLength(1));
    release();
    const [a, b] = await both;
    expect([a.status, b.status]).toEqual([200, 200]);
    expect(service.callsTo('POST', '/auth/refresh')).toHaveLength(1);
    expect(service.callsTo('GET', '/a')).toHaveLength(2);
    expect(service.callsTo('GET', '/b')).toHaveLength(2);
    expect(service.callsTo('POST', '/auth/refresh')[0]?.headers.get('X-Refresh-Token')).toBe('old-refresh');
    await vi.waitFor(() => expect(keyring.tokens.get('clinician')).toBe('new-refresh'));
    expect(localStorage.length).toBe(0);

    // The slot empties once settled: a later 401 starts a fresh refresh.
    setToken('stale');
    await apiFetch('/a');
    expect(service.callsTo('POST', '/auth/refresh')).toHaveLength(2);
  });

  it('a refresh that is OK without a token still counts: the retry carries the old token', async () => {
    const service = installFakeService({ 'GET /x': [empty(401), json({ ok: true })], 'POST /auth/refresh': json({ ok: true }) });
    const response = await apiFetch('/x');
    expect(response.status).toBe(200);
    expect(service.callsTo('GET', '/x').map((c) => bearerOf(c.headers))).toEqual(['Bearer old-access', 'Bearer old-access']);
  });

  it('a body that does not parse counts as an empty refresh answer', async () => {
    installFakeService({ 'GET /x': [empty(401), json({})], 'POST /auth/refresh': new Response('not json', { status: 200 }) });
    expect((await apiFetch('/x')).status).toBe(200);
    expect(getToken()).toBe('old-access');
  });

  it.each([
    ['the refresh is refused (401): the keyring entry goes too', empty(401), undefined],
    ['the service fails the refresh (503): the refresh token stays', empty(503), 'old-refresh'],
    ['the refresh cannot reach the service: the refresh token stays', new TypeError('Failed to fetch'), 'old-refresh'],
  ])('when %s; drops the access token, goes to sign-in, returns the 401', async (_name, refreshAnswer, kept) => {
    const service = installFakeService({ 'GET /x': empty(401), 'POST /auth/refresh': refreshAnswer });
    const response = await apiFetch('/x');
    expect(response.status).toBe(401);
    expect(service.callsTo('GET', '/x')).toHaveLength(1);
    expect(getToken()).toBeNull();
    expect(keyring.tokens.get('clinician')).toBe(kept);
    expect(assign).toHaveBeenCalledWith('/login');
  });

  it('stays on the sign-in page, without loading it again, when a late request is refused there', async () => {
    window.history.pushState({}, '', '/login');
    installFakeService({ 'GET /x': empty(401), 'POST /auth/refresh': empty(401) });
    const response = await apiFetch('/x');
    window.history.pushState({}, '', '/');
    expect(response.status).toBe(401);
    expect(assign).not.toHaveBeenCalled();
  });

  it('sends the clinician to the mobile sign-in inside the mobile shell', async () => {
    delete window.__NUVO__;
    fakeMobileShell();
    installFakeService({ 'GET /x': empty(401), 'POST /auth/refresh': empty(401) });
    await apiFetch('/x');
    expect(assign).toHaveBeenCalledWith('/m/login');
  });

  it.each<[string, Response, string, number]>([
    ['404 with an error', json({ error: 'That note is already gone.' }, 404), 'That note is already gone.', 404],
    ['500 with no body', empty(500), 'Delete failed (500)', 500],
    [
      '423 with details',
      json({ error: 'Held under retention until 2031.', retain_until: '2031-01-01' }, 423),
      'Held under retention until 2031.',
      423,
    ],
  ])('a DELETE answered %s throws the sentence with its status and body', async (_name, answer, message, status) => {
    installFakeService({ 'DELETE /notes/1': answer });
    const error = await apiFetch('/notes/1', { method: 'delete' }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RequestError);
    expect(error).toMatchObject({ message, status });
    if (status === 423)
      expect((error as RequestError).body).toEqual({ error: 'Held under retention until 2031.', retain_until: '2031-01-01' });
  });

  it('a DELETE answered 401 twice goes to sign-in and does not throw', async () => {
    const service = installFakeService({ 'DELETE /notes/1': empty(401), 'POST /auth/refresh': json({ token: 'new-access' }) });
    const response = await apiFetch('/notes/1', { method: 'DELETE' });
    expect(response.status).toBe(401);
    expect(service.callsTo('DELETE', '/notes/1')).toHaveLength(2);
    expect(assign).toHaveBeenCalledWith('/login');
  });

  it('other failing statuses are returned for the caller to handle', async () => {
    installFakeService({ 'POST /x': json({ error: 'No.' }, 409) });
    expect((await apiFetch('/x', { method: 'POST' })).status).toBe(409);
    expect(assign).not.toHaveBeenCalled();
  });

  it('a network failure surfaces as the thrown fetch error', async () => {
    installFakeService({ 'GET /x': new TypeError('Failed to fetch') });
    await expect(apiFetch('/x')).rejects.toThrow('Failed to fetch');
  });

  it('administrator and client calls use their own realm, refresh and sign-in page', async () => {
    writeAccessToken('admin', 'admin-access');
    writeAccessToken('client', 'client-access');
    localStorage.setItem('nuvo_active_chart', '42');
    const service = installFakeService({
      'GET /admin/x': empty(401),
      'POST /auth/admin-refresh': empty(401),
      'GET /portal/x': empty(401),
      'POST /client-auth/refresh': empty(401),
    });
    await adminFetch('/admin/x');
    await clientFetch('/portal/x');
    expect(bearerOf(service.callsTo('GET', '/admin/x')[0]!.headers)).toBe('Bearer admin-access');
    const clientCall = service.callsTo('GET', '/portal/x')[0]!;
    expect(bearerOf(clientCall.headers)).toBe('Bearer client-access');
    expect(clientCall.headers.get('X-Nuvo-Active-Patient')).toBe('42');
    expect(assign.mock.calls).toEqual([['/admin/login'], ['/client/login']]);
    expect(readAccessToken('admin')).toBeNull();
    expect(readAccessToken('client')).toBeNull();
    expect(getToken()).toBe('old-access');
  });

  it('uploads carry only the bearer; after a refresh the retry is returned whatever its status', async () => {
    const service = installFakeService({
      'POST /files': [empty(401), empty(401)],
      'POST /auth/refresh': json({ token: 'new-access' }),
    });
    const form = new FormData();
    form.append('file', new Blob(['x']), 'a.txt');
    const response = await apiUpload('/files', form);
    expect(response.status).toBe(401);
    const [first, second] = service.callsTo('POST', '/files');
    expect(first?.headers.get('Content-Type')).toBeNull();
    expect(first?.body).toBe(form);
    expect(bearerOf(second!.headers)).toBe('Bearer new-access');
    expect(assign).not.toHaveBeenCalled();
  });

  it('an upload whose refresh fails goes to sign-in with the 401', async () => {
    installFakeService({ 'PUT /files/1': empty(401), 'POST /auth/refresh': empty(401) });
    expect((await apiUpload('/files/1', 'raw', 'PUT')).status).toBe(401);
    expect(getToken()).toBeNull();
    expect(assign).toHaveBeenCalledWith('/login');
  });

  it('refreshSession sends an empty refresh header when none is stored', async () => {
    keyring.tokens.delete('clinician');
    const service = installFakeService({ 'POST /auth/refresh': empty(401) });
    expect(await refreshSession()).toBe(false);
    expect(service.calls[0]?.headers.get('X-Refresh-Token')).toBe('');
  });
});

describe('cookie mode (browser tab)', () => {
  it('never sends a bearer, even with a token stored, and uses the page’s own /api', async () => {
    setToken('left-over');
    localStorage.setItem('nuvo_client_token', 'left-over');
    localStorage.setItem('nuvo_active_chart', '7');
    const service = installFakeService({
      'GET /x': [empty(401), json({})],
      'POST /auth/refresh': json({ token: 'ignored', refresh_token: 'ignored' }),
      'GET /portal': json({}),
    });
    await apiFetch('/x');
    await clientFetch('/portal');
    for (const call of service.calls) {
      expect(call.url.startsWith('/api/')).toBe(true);
      expect(call.credentials).toBe('include');
      expect(call.headers.has('Authorization')).toBe(false);
      expect(call.headers.has('X-Refresh-Token')).toBe(false);
    }
    expect(service.callsTo('GET', '/portal')[0]?.headers.get('X-Nuvo-Active-Patient')).toBe('7');
    // Nothing from a refresh answer is stored in cookie mode.
    expect(getToken()).toBe('left-over');
    expect(localStorage.getItem('nuvo_refresh')).toBeNull();
  });

  it('a final 401 leaves storage alone and goes to sign-in', async () => {
    setToken('left-over');
    installFakeService({ 'GET /x': empty(401), 'POST /auth/refresh': empty(401) });
    await apiFetch('/x');
    expect(getToken()).toBe('left-over');
    expect(assign).toHaveBeenCalledWith('/login');
  });
});

describe('setToken', () => {
  it('stores a token and removes the key for an empty one', () => {
    setToken('abc');
    expect(getToken()).toBe('abc');
    setToken('');
    expect(getToken()).toBeNull();
  });

  it('treats storage that throws as empty', () => {
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => setToken('abc')).not.toThrow();
    expect(getToken()).toBeNull();
    spy.mockRestore();
    set.mockRestore();
  });
});

describe('errorMessage', () => {
  it.each<[string, Response, string]>([
    ['"error" first', json({ error: 'E', message: 'M', reason: 'R' }), 'E'],
    ['"message" when "error" is empty', json({ error: '', message: 'M', reason: 'R' }), 'M'],
    ['"reason" last', json({ reason: 'R' }), 'R'],
    ['the fallback for JSON without any of them', json({ detail: 'D' }), 'Fallback.'],
    ['plain body text', new Response('Service is down for maintenance.', { status: 503 }), 'Service is down for maintenance.'],
    ['the fallback for an empty body', empty(500), 'Fallback.'],
    ['the fallback for an HTML error page', new Response('<html><body>502 Bad Gateway</body></html>', { status: 502 }), 'Fallback.'],
  ])('%s', async (_name, response, expected) => {
    expect(await errorMessage(response, 'Fallback.')).toBe(expected);
    // The caller can still read the body.
    expect(response.bodyUsed).toBe(false);
  });

  it('falls back when the body cannot be read', async () => {
    const response = json({ error: 'E' });
    await response.text();
    expect(await errorMessage(response, 'Fallback.')).toBe('Fallback.');
  });
});
