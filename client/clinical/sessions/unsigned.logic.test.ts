import { describe, expect, it } from 'vitest';
import { bulkOutcome } from './unsigned.logic';

const rows = [1, 2, 3, 4].map((id) => ({ id, patient_id: 9, display_name: `Client ${id}`, session_date: `2026-03-0${id}` }));

describe('bulk signing', () => {
  it.each([
    ['all signed', [1, 2, 3], { signed: 3, session_ids: [1, 2, 3] }, [4], []],
    [
      'one refused with a reason',
      [1, 2, 3],
      { signed: 2, session_ids: [1, 3], failed: [{ id: 2, error: 'Only notes with content can be signed here.' }] },
      [2, 4],
      [{ id: 2, name: 'Client 2', date: '2026-03-02', error: 'Only notes with content can be signed here.' }],
    ],
    [
      'one left out without a reason',
      [1, 2, 3],
      { signed: 2, session_ids: [1, 2] },
      [3, 4],
      [{ id: 3, name: 'Client 3', date: '2026-03-03', error: 'Only notes with content can be signed here.' }],
    ],
  ])('%s', (_label, requested, result, remaining, failed) => {
    const outcome = bulkOutcome(rows, requested, result);
    expect(outcome.remaining.map((row) => row.id)).toEqual(remaining);
    expect(outcome.failed).toEqual(failed);
  });
});
