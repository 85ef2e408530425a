import { describe, expect, it } from 'vitest';
import { filterSessions, sessionNumbers } from './sessions.logic';
import type { SessionRecord } from './types';

describe('sessions', () => {
  const sessions: SessionRecord[] = [
    { id: 5, note_format: 'BIRP' },
    { id: 4, note_format: 'SOAP' },
    { id: 3, note_format: 'INTAKE', generated_note_format: 'birp' },
    { id: 2 },
    { id: 1, note_format: 'INTAKE' },
  ];
  it.each([
    ['All', [5, 4, 3, 2, 1]],
    ['INTAKE', [3, 1]],
    ['BIRP', [5, 3]],
    ['SOAP', [4, 2]],
    ['DAP', []],
  ] as const)('%s keeps %j', (filter, ids) => {
    expect(filterSessions(sessions, filter).map((s) => s.id)).toEqual(ids);
  });

  it('numbers the oldest session 1', () => {
    expect([...sessionNumbers(sessions).entries()]).toEqual([
      [5, 5],
      [4, 4],
      [3, 3],
      [2, 2],
      [1, 1],
    ]);
  });
});
