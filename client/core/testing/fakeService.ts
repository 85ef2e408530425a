// Test helpers: a scripted stand-in for fetch, and switches for the desktop host and mobile shell.
import { afterEach, beforeEach, vi } from 'vitest';
import { pageNavigation } from '../api/navigation';
import type { MobileShell } from '../mobile/shell';
import { resetTokensForTests } from '../api/tokens';
import { resetClinicalTextForTests } from '../lib/clinicalStorage';
import { fakeKeyringInvoke, newFakeKeyring, type FakeKeyring } from './fakeKeyring';

export interface RecordedCall {
  url: string;
  /** The path after the API base, e.g. "/auth/me". */
  path: string;
  method: string;
  headers: Headers;
  credentials: RequestCredentials | undefined;
  body: unknown;
}

type Answer = Response | Error | ((call: RecordedCall) => Response | Promise<Response>);

function parseOrText(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function json(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

export function empty(status: number): Response {
  return new Response(null, { status });
}

/**
 * Answers "METHOD /path" from a script: a list is used in order (the last answer repeats), an
 * Error is thrown as a network failure. Unscripted calls answer 404 so a test notices them.
 */
export function installFakeService(script: Record<string, Answer | Answer[]>) {
  const calls: RecordedCall[] = [];
  const used = new Map<string, number>();
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const path = url.replace(/^https?:\/\/[^/]+/, '').replace(/^\/api/, '');
    const method = (init.method ?? 'GET').toUpperCase();
    const call: RecordedCall = {
      url,
      path,
      method,
      headers: new Headers(init.headers),
      credentials: init.credentials,
      body: typeof init.body === 'string' ? parseOrText(init.body) : init.body,
    };
    calls.push(call);
    const key = `${method} ${path.split('?')[0]}`;
    const entry = script[key];
    if (entry === undefined) return json({ error: `unscripted ${key}` }, 404);
    const list = Array.isArray(entry) ? entry : [entry];
    const index = used.get(key) ?? 0;
    used.set(key, index + 1);
    const answer = list[Math.min(index, list.length - 1)] as Answer;
    if (answer instanceof Error) throw answer;
    if (typeof answer === 'function') return answer(call);
    return answer.clone();
  });
  vi.stubGlobal('fetch', fetchMock);
  return {
    calls,
    callsTo: (method: string, path: string) => calls.filter((c) => c.method === method && c.path.split('?')[0] === path),
  };
}

/** The desktop window, with a working keyring unless a test says otherwise; returns that keyring. */
export function enterDesktopHost(keyring: FakeKeyring = newFakeKeyring()): FakeKeyring {
  window.__NUVO__ = {
    invoke: fakeKeyringInvoke(keyring),
    event: { listen: vi.fn(), unlisten: vi.fn(), emit: vi.fn(), emit_to: vi.fn() },
  };
  return keyring;
}

export function fakeMobileShell(overrides: Partial<MobileShell> = {}): MobileShell {
  const shell: MobileShell = {
    isNativePlatform: () => true,
    platform: () => 'ios',
    preferences: { get: vi.fn(async () => null) },
    onAppStateChange: vi.fn(() => () => {}),
    ...overrides,
  };
  window.__NUVO_MOBILE__ = shell;
  return shell;
}

/** Back to a plain browser tab with empty storage. */
export function resetPlatform(): void {
  delete window.__NUVO__;
  delete window.__NUVO_MOBILE__;
  delete window.__NUVO_DESKTOP__;
  document.documentElement.removeAttribute('data-nuvo-desktop');
  localStorage.clear();
  sessionStorage.clear();
  resetTokensForTests();
  resetClinicalTextForTests();
  vi.unstubAllGlobals();
}

/**
 * Each test starts in a plain browser tab with empty storage, and full page loads (final
 * sign-outs, idle sign-out) are recorded instead of leaving the test page.
 */
export function withCleanPlatform(): void {
  beforeEach(() => {
    resetPlatform();
    vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    resetPlatform();
  });
}
