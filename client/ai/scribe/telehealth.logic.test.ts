import { describe, expect, it } from 'vitest';
import { mergeTelehealthNotes, newerNotes, parseLocalNotes, telehealthNotesOf, type TelehealthNotes } from './telehealth.logic';

describe('telehealth notes', () => {
  it.each<[string, string, string]>([
    ['after the typed notes', 'Client arrived calm.\n\n', 'Client arrived calm.\n\n--- From telehealth session ---\nDiscussed sleep.'],
    ['alone when nothing was typed yet', '  ', '--- From telehealth session ---\nDiscussed sleep.'],
  ])('are appended %s', (_, typed, merged) => {
    expect(mergeTelehealthNotes(typed, ' Discussed sleep. ')).toBe(merged);
  });

  it.each<[string, unknown, TelehealthNotes | null]>([
    [
      'the room’s record',
      { telehealthNotes: 'Joined late.', updatedAt: '2026-12-13T15:00:00Z' },
      { text: 'Joined late.', updatedAt: '2026-12-13T15:00:00Z' },
    ],
    ['a record with a broken time', { telehealthNotes: 'Joined late.', updatedAt: 'soon' }, { text: 'Joined late.', updatedAt: null }],
    ['plain text', 'Joined late.', { text: 'Joined late.', updatedAt: null }],
    ['a record without words', { telehealthNotes: '   ', updatedAt: '2026-12-13T15:00:00Z' }, null],
    ['something else', [1, 2], null],
  ])('are read from %s', (_, stored, notes) => {
    expect(telehealthNotesOf(stored)).toEqual(notes);
  });

  it('are read from a local copy stored as JSON or as plain text, and not from a missing one', () => {
    expect(parseLocalNotes('{"telehealthNotes":"A","updatedAt":null}')?.text).toBe('A');
    expect(parseLocalNotes('{not json')?.text).toBe('{not json');
    expect(parseLocalNotes(null)).toBeNull();
  });

  const at = (text: string, updatedAt: string | null): TelehealthNotes => ({ text, updatedAt });
  it.each<[string, TelehealthNotes | null, TelehealthNotes | null, string | undefined]>([
    ['a newer local copy wins', at('cloud', '2026-12-13T15:00:00Z'), at('local', '2026-12-13T15:00:05Z'), 'local'],
    ['a newer cloud copy wins', at('cloud', '2026-12-13T15:00:05Z'), at('local', '2026-12-13T15:00:00Z'), 'cloud'],
    ['the cloud wins a tie', at('cloud', '2026-12-13T15:00:00Z'), at('local', '2026-12-13T15:00:00Z'), 'cloud'],
    ['a copy with a time beats one without', at('cloud', null), at('local', '2026-12-13T15:00:00Z'), 'local'],
    ['the local copy alone when the cloud has none', null, at('local', null), 'local'],
    ['nothing when neither has notes', null, null, undefined],
  ])('offers the newer copy: %s', (_, cloud, local, chosen) => {
    expect(newerNotes(cloud, local)?.text).toBe(chosen);
  });
});
