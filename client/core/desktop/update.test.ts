import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkDesktopUpdate, installDesktopUpdate, useDesktopUpdater } from './update';
import { LAST_CHECK_KEY, type DesktopUpdateOffer } from './update.logic';

const HOUR = 60 * 60 * 1000;
const OFFER = { rid: 4, currentVersion: '1.1.1', version: '1.2.0', date: null, body: 'Faster charts', rawJson: {} };

/** A stand-in for the host: answers per command, and plays download events to listeners. */
function fakeHost(answers: Record<string, (args: Record<string, unknown>) => unknown>, downloadEvents: unknown[] = []) {
  const listeners = new Map<string, (payload: unknown) => void>();
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    if (command === 'updater.download_and_install') {
      const channel = args.onEvent as string;
      for (const e of downloadEvents) listeners.get(channel)?.(e);
    }
    const answer = answers[command];
    if (!answer) throw `no answer for ${command}`;
    return answer(args);
  });
  window.__NUVO__ = {
    invoke,
    event: {
      listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
        listeners.set(event, handler);
        return () => listeners.delete(event);
      }),
      unlisten: vi.fn(),
      emit: vi.fn(),
      emit_to: vi.fn(),
    },
  };
  return { invoke };
}

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  delete window.__NUVO__;
  vi.useRealTimers();
});

describe('checkDesktopUpdate', () => {
  it('is unavailable outside the desktop host', async () => {
    await expect(checkDesktopUpdate()).resolves.toEqual({ state: 'unavailable' });
  });

  it('asks the host with the 15 s timeout and reads its offer', async () => {
    const { invoke } = fakeHost({ 'updater.check': () => OFFER });
    await expect(checkDesktopUpdate()).resolves.toEqual({ state: 'available', offer: OFFER });
    expect(invoke).toHaveBeenCalledWith('updater.check', { timeout: 15000 });
  });
});

describe('useDesktopUpdater', () => {
  it('reports an equal version as up to date and records the check', async () => {
    fakeHost({ 'updater.check': () => null });
    const { result } = renderHook(() => useDesktopUpdater(false));
    await act(() => result.current.check(false));
    expect(result.current.state).toBe('latest');
    expect(result.current.message).toBe('Nuvo is up to date.');
    expect(Number(localStorage.getItem(LAST_CHECK_KEY))).toBeGreaterThan(0);
  });

  it('outside the host, a manual check explains and a quiet one stays idle', async () => {
    const { result } = renderHook(() => useDesktopUpdater(false));
    await act(() => result.current.check(true));
    expect(result.current.state).toBe('idle');
    await act(() => result.current.check(false));
    expect(result.current.state).toBe('unavailable');
    expect(result.current.message).toBe('Desktop updates are only available inside the Nuvo desktop app.');
  });

  it.each([
    ['11 hours', 11 * HOUR, false],
    ['13 hours', 13 * HOUR, true],
  ])('automatic mode after %s checks quietly: %s', async (_label, age, checks) => {
    localStorage.setItem(LAST_CHECK_KEY, String(Date.now() - age));
    const { invoke } = fakeHost({ 'updater.check': () => OFFER });
    const { result } = renderHook(() => useDesktopUpdater(true));
    if (checks) {
      await waitFor(() => expect(result.current.state).toBe('available'));
      expect(result.current.summary.heading).toBe('Nuvo 1.2.0 is ready');
    } else {
      await new Promise((r) => setTimeout(r, 20));
      expect(result.current.state).toBe('idle');
    }
    expect(invoke).toHaveBeenCalledTimes(checks ? 1 : 0);
  });

  it('a failed quiet check is silent and keeps the last check time', async () => {
    const old = String(Date.now() - 13 * HOUR);
    localStorage.setItem(LAST_CHECK_KEY, old);
    const { invoke } = fakeHost({
      'updater.check': () => {
        throw 'update endpoint did not respond with a successful status code';
      },
    });
    const { result } = renderHook(() => useDesktopUpdater(true));
    await waitFor(() => expect(invoke).toHaveBeenCalled());
    await act(async () => {});
    expect(result.current.state).toBe('idle');
    expect(result.current.message).toBe('');
    expect(localStorage.getItem(LAST_CHECK_KEY)).toBe(old);
  });

  it('installs with progress labels, then restarts, ignoring a failed restart', async () => {
    const { invoke } = fakeHost(
      {
        'updater.check': () => OFFER,
        'updater.download_and_install': () => null,
        'process.restart': () => {
          throw 'could not restart';
        },
      },
      [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 512 } }, { event: 'Finished' }],
    );
    const { result } = renderHook(() => useDesktopUpdater(false));
    await act(() => result.current.check(false));
    const labels: string[] = [];
    await act(() => installDesktopUpdate(result.current.offer, (l) => labels.push(l)));
    expect(labels).toEqual(['', '512 B', 'Download complete']);

    await act(() => result.current.install());
    expect(result.current.state).toBe('installed');
    expect(result.current.message).toBe('Update installed. Nuvo will restart to finish.');
    expect(invoke).toHaveBeenCalledWith('updater.download_and_install', expect.objectContaining({ rid: 4 }));
    expect(invoke).toHaveBeenLastCalledWith('process.restart', {});
  });

  it('shows the host text when the install fails', async () => {
    fakeHost({
      'updater.check': () => OFFER,
      'updater.download_and_install': () => {
        throw 'The update signature does not match the download.';
      },
    });
    const { result } = renderHook(() => useDesktopUpdater(false));
    await act(() => result.current.check(false));
    await act(() => result.current.install());
    expect(result.current.state).toBe('error');
    expect(result.current.message).toBe('The update signature does not match the download.');
  });

  it('refuses to install without an offer', async () => {
    fakeHost({});
    await expect(installDesktopUpdate(null as DesktopUpdateOffer | null)).rejects.toThrow('No desktop update is available.');
  });
});
