import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProviders } from '../AppProviders';
import { resetPlatform } from '../testing/fakeService';
import { pageReload, RenderErrorBoundary } from './RenderErrorBoundary';
import { LAST_RELOAD_KEY } from './renderError.logic';

function Broken({ message }: { message: string }): never {
  throw new Error(message);
}

const CHUNK = 'Failed to fetch dynamically imported module: https://x/assets/Billing-1.js';

function show(message: string) {
  return render(
    <AppProviders>
      <RenderErrorBoundary>
        <Broken message={message} />
      </RenderErrorBoundary>
    </AppProviders>,
  );
}

let reload: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-03-01T10:00:00Z') });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  reload = vi.spyOn(pageReload, 'reload').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetPlatform();
});

describe('render-error boundary', () => {
  it('a page that cannot load reloads once after 150 ms, remembering when', async () => {
    show(CHUNK);
    expect(screen.getByText('Refreshing Nuvo')).toBeInTheDocument();
    expect(screen.getByText('One moment while the latest app version loads.')).toBeInTheDocument();
    await act(async () => void (await vi.advanceTimersByTimeAsync(149)));
    expect(reload).not.toHaveBeenCalled();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(sessionStorage.getItem(LAST_RELOAD_KEY)).toBe(String(Date.parse('2026-03-01T10:00:00Z')));
  });

  it.each([
    ['a second failure within 60 s shows the error', 59_999, false],
    ['a failure after 60 s reloads again', 60_000, true],
  ])('%s', async (_name, elapsed, reloads) => {
    sessionStorage.setItem(LAST_RELOAD_KEY, String(Date.now() - elapsed));
    show('ChunkLoadError: Loading chunk 7 failed.');
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(screen.queryByText('The interface hit a rendering error') !== null).toBe(!reloads);
  });

  it('any other error shows the error screen with its text, and never reloads by itself', async () => {
    const assign = vi.spyOn(pageReload, 'assign').mockImplementation(() => {});
    show('Cannot read properties of undefined');
    expect(screen.getByText('The interface hit a rendering error')).toBeInTheDocument();
    expect(
      screen.getByText('This is a UI problem, not a data loss problem. Your session data should still be intact.'),
    ).toBeInTheDocument();
    expect(screen.getByText('Cannot read properties of undefined')).toBeInTheDocument();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(reload).not.toHaveBeenCalled();
    act(() => screen.getByRole('button', { name: 'Go to login' }).click());
    expect(assign).toHaveBeenCalledWith('/login');
    act(() => screen.getByRole('button', { name: 'Reload Nuvo' }).click());
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
