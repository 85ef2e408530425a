import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { noShowCandidates, type NoShowCandidate } from './noShow.logic';

const NOW = DateTime.fromISO('2026-03-20T15:00:00Z');
const ago = (hours: number) => NOW.minus({ hours }).toUTC().toISO();

describe('which no-shows the follow-up card counts', () => {
  it.each<[string, NoShowCandidate, boolean]>([
    ['a no-show yesterday', { id: 1, status: 'no_show', scheduled_start: ago(24) }, true],
    ['a confirmed no-show outcome', { id: 2, status: 'completed', session_outcome: 'no_show', scheduled_start: ago(48) }, true],
    ['a no-show 20 days ago', { id: 3, status: 'no_show', scheduled_start: ago(20 * 24) }, true],
    ['a no-show 22 days ago', { id: 4, status: 'no_show', scheduled_start: ago(22 * 24) }, false],
    ['one already re-engaged', { id: 5, status: 'no_show', scheduled_start: ago(24), reengaged_at: ago(2) }, false],
    ['one with no start', { id: 6, status: 'no_show', scheduled_start: null }, true],
    ['a session that happened', { id: 7, status: 'completed', session_outcome: 'happened', scheduled_start: ago(24) }, false],
    ['a future no-show (a data slip)', { id: 8, status: 'no_show', scheduled_start: ago(-24) }, false],
    ['an outside calendar event', { id: 9, status: 'no_show', scheduled_start: ago(24), external: true }, false],
  ])('%s', (_name, item, counted) => {
    expect(noShowCandidates([item], NOW).length).toBe(counted ? 1 : 0);
  });

  it('puts the newest first and stops at 25', () => {
    const items = Array.from({ length: 30 }, (_, i) => ({ id: i, status: 'no_show', scheduled_start: ago(10 + i) }));
    const picked = noShowCandidates(items, NOW);
    expect(picked).toHaveLength(25);
    expect(picked.slice(0, 3).map((item) => item.id)).toEqual([0, 1, 2]);
  });
});
