import { act, fireEvent, render, screen } from '@testing-library/react';
import { DateTime } from 'luxon';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProviders } from '../../core/AppProviders';
import { createQueryClient } from '../../core/lib/queryClient';
import { ResetCard, resetDismissKey } from './ResetCard';

const today = DateTime.fromISO('2026-03-09T10:00');
const show = (turnarounds: number, day = today) =>
  render(
    <AppProviders queryClient={createQueryClient()}>
      <ResetCard turnarounds={turnarounds} today={day} />
    </AppProviders>,
  );

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ shouldAdvanceTime: false });
});
afterEach(() => vi.useRealTimers());

describe('between-session reset', () => {
  it('is offered only on a day with a quick turnaround', () => {
    show(0);
    expect(screen.queryByTestId('reset-card')).toBeNull();
    show(2);
    expect(screen.getByText(/2 quick turnarounds today/)).toBeInTheDocument();
  });

  it('breathes in four 4-second phases for one minute, with a new grounding line each breath', () => {
    show(1);
    fireEvent.click(screen.getByRole('button', { name: 'Start a 60-second reset' }));
    const seen: [string, string][] = [];
    for (let second = 0; second < 60; second += 4) {
      seen.push([screen.getByTestId('reset-phase').textContent!, screen.getByTestId('reset-line').textContent!]);
      act(() => vi.advanceTimersByTime(4000));
    }
    expect(seen.slice(0, 5).map(([phase]) => phase)).toEqual(['Breathe in', 'Hold', 'Breathe out', 'Hold', 'Breathe in']);
    // A breath is 16 seconds: the line holds through one and changes with the next.
    expect(new Set(seen.slice(0, 4).map(([, line]) => line)).size).toBe(1);
    expect(seen[4]![1]).not.toBe(seen[0]![1]);
    expect(screen.queryByTestId('reset-phase')).toBeNull();
    expect(screen.getByText('Done. Ready for the next session.')).toBeInTheDocument();
  });

  it('stays dismissed for the rest of the day under its own key, and comes back the next day', () => {
    const first = show(3);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss for today' }));
    expect(screen.queryByTestId('reset-card')).toBeNull();
    expect(localStorage.getItem('nuvo_reset_dismissed_2026-3-9')).toBe('1');
    first.unmount();

    show(3);
    expect(screen.queryByTestId('reset-card')).toBeNull();
    show(3, today.plus({ days: 1 }));
    expect(screen.getByTestId('reset-card')).toBeInTheDocument();
  });

  it.each([
    ['2026-03-09', 'nuvo_reset_dismissed_2026-3-9'],
    ['2026-12-31', 'nuvo_reset_dismissed_2026-12-31'],
    ['2027-01-01', 'nuvo_reset_dismissed_2027-1-1'],
  ])('keys %s as %s', (day, key) => {
    expect(resetDismissKey(DateTime.fromISO(day))).toBe(key);
  });
});
