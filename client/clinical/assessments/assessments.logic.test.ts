import { describe, expect, it } from 'vitest';
import { instrumentChoices, linkStatus, membersOf, moodColor, notesWithWorstEvent } from './assessments.logic';
import { INSTRUMENTS } from './scoring';

describe('linkStatus', () => {
  const now = new Date('2026-03-10T12:00:00Z');
  it.each([
    [{ completed_at: '2026-03-09T10:00:00Z', expires_at: '2026-03-01T00:00:00Z' }, 'completed'],
    [{ completed_at: null, expires_at: '2026-03-10T11:59:59Z' }, 'expired'],
    [{ completed_at: null, expires_at: '2026-03-17T00:00:00Z' }, 'active'],
  ] as const)('%j is %s', (link, status) => expect(linkStatus(link, now)).toBe(status));
});

describe('instrumentChoices', () => {
  it('puts couple and family instruments first for units only', () => {
    expect(instrumentChoices(INSTRUMENTS, true)[0]?.id).toBe('ras');
    const individual = instrumentChoices(INSTRUMENTS, false).map((t) => t.id);
    expect(individual[0]).toBe('phq-9');
    expect(individual).not.toContain('ras');
    expect(individual).not.toContain('lap-md');
  });
});

describe('small rules', () => {
  it('reads members from JSON or a comma list', () => {
    expect(membersOf('["Sarah","Alex"]')).toEqual(['Sarah', 'Alex']);
    expect(membersOf('Ana, Luis')).toEqual(['Ana', 'Luis']);
    expect(membersOf(null)).toEqual([]);
  });
  it.each([
    [4, 'red'],
    [5, 'yellow'],
    [6, 'yellow'],
    [7, 'green'],
  ] as const)('mood %i is %s', (score, color) => expect(moodColor(score)).toBe(color));
  it('prefixes the worst event to the notes', () => {
    expect(notesWithWorstEvent(' a crash ', 'Calm.')).toBe('Worst event: a crash\nCalm.');
    expect(notesWithWorstEvent('', 'Calm.')).toBe('Calm.');
  });
});
