import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProviders } from '../AppProviders';
import { pageNavigation } from '../api/navigation';
import { createQueryClient } from '../lib/queryClient';
import { fakeMobileShell, resetPlatform } from '../testing/fakeService';
import { AuthContext, type AuthContextValue } from './AuthProvider';
import { idleMinutes, idleTiming } from './idle.logic';
import { IdleSignOut } from './IdleSignOut';

// The warning dialog loads on demand; under fake timers it must already be loaded.
beforeAll(() => import('./IdleWarningDialog'));
import type { Therapist } from './types';

describe('idle settings', () => {
  it.each<[unknown, number]>([
    [15, 15],
    [30, 30],
    [60, 60],
    [0, 0],
    [45, 30],
    [undefined, 30],
    ['15', 30],
    [null, 30],
  ])('idle_timeout_minutes %j behaves as %i', (value, minutes) => {
    expect(idleMinutes({ idle_timeout_minutes: value as number })).toBe(minutes);
  });

  it('warns 30 seconds ahead, and never more than the whole timeout', () => {
    expect(idleTiming(15)).toEqual({ timeoutMs: 900_000, leadMs: 30_000, warningSeconds: 30 });
    expect(idleTiming(0)).toBeNull();
  });
});

describe('idle sign-out', () => {
  let logout: ReturnType<typeof vi.fn<() => Promise<void>>>;
  let assign: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    resetPlatform();
    logout = vi.fn<() => Promise<void>>(async () => {});
    assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    resetPlatform();
  });

  function renderWith(therapist: Therapist | null) {
    const value: AuthContextValue = { therapist, isLoading: false, login: vi.fn(), logout, refreshTherapist: vi.fn() };
    render(
      <AppProviders queryClient={createQueryClient()}>
        <MemoryRouter>
          <AuthContext.Provider value={value}>
            <IdleSignOut />
          </AuthContext.Provider>
        </MemoryRouter>
      </AppProviders>,
    );
  }
  const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  const me = (minutes: unknown): Therapist => ({ id: 1, email: 'a@b.c', idle_timeout_minutes: minutes as number });

  it('warns with a countdown, and activity while warned does not reset it', async () => {
    renderWith(me(15));
    await advance(14 * 60_000 + 29_000);
    expect(screen.queryByText('Still there?')).toBeNull();
    fireEvent.mouseMove(window);
    await advance(14 * 60_000 + 30_000);
    await advance(300); // the modal's opening transition
    expect(screen.getByText('Still there?')).toBeInTheDocument();
    expect(screen.getByText('Nuvo will sign you out in 30 seconds to protect client information.')).toBeInTheDocument();
    await advance(2700);
    fireEvent.keyDown(window);
    expect(screen.getByText(/sign you out in 27 seconds/)).toBeInTheDocument();
    await advance(27_000);
    expect(logout).toHaveBeenCalledTimes(1);
    expect(assign).toHaveBeenCalledWith('/login?reason=idle');
  });

  it('"Stay signed in" hides the warning and starts over; "Sign out now" signs out at once', async () => {
    renderWith(me(15));
    await advance(14 * 60_000 + 30_000);
    await advance(300);
    fireEvent.click(screen.getByRole('button', { name: 'Stay signed in' }));
    await advance(60_000);
    expect(logout).not.toHaveBeenCalled();
    await advance(13 * 60_000 + 30_000);
    await advance(300);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out now' }));
    await advance(0);
    expect(logout).toHaveBeenCalledTimes(1);
    expect(assign).toHaveBeenCalledWith('/login?reason=idle');
  });

  it('a page that becomes visible again counts as activity', async () => {
    renderWith(me(15));
    await advance(14 * 60_000);
    document.dispatchEvent(new Event('visibilitychange'));
    await advance(2 * 60_000);
    expect(logout).not.toHaveBeenCalled();
  });

  it.each<[string, () => void, Therapist | null]>([
    ['minutes 0', () => {}, me(0)],
    ['the mobile shell', () => void fakeMobileShell(), me(15)],
    ['nobody signed in', () => {}, null],
  ])('never signs out with %s', async (_name, setup, therapist) => {
    setup();
    renderWith(therapist);
    await advance(3 * 60 * 60_000);
    expect(screen.queryByText('Still there?')).toBeNull();
    expect(logout).not.toHaveBeenCalled();
  });

  it('45 minutes behaves as 30', async () => {
    renderWith(me(45));
    await advance(30 * 60_000);
    expect(logout).toHaveBeenCalledTimes(1);
  });
});
