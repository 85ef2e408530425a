import { describe, expect, it } from 'vitest';
import { retentionProblem, retentionStep, sourceFor, verdictOf } from './review.logic';

describe('transcript retention on save', () => {
  const words = 'I keep   waking at\n3 am.';
  it.each([
    ['discard', 'draft_only', 'live', '', { kind: 'none' }],
    [
      'private process note',
      'private_process_note',
      'dictate',
      '',
      {
        kind: 'process_note',
        body: { body: words, source: 'session_transcript_dictate', summary: 'I keep waking at 3 am.', session_id: 9 },
      },
    ],
    [
      'until signed',
      'until_signed',
      'live',
      'ignored',
      {
        kind: 'transcript',
        body: { body: words, source: 'live', retention_mode: 'until_signed', retention_reason: '', session_id: 9 },
      },
    ],
    [
      'retained with a reason',
      'retained',
      'upload',
      ' Supervision ',
      {
        kind: 'transcript',
        body: { body: words, source: 'upload', retention_mode: 'retained', retention_reason: 'Supervision', session_id: 9 },
      },
    ],
    [
      'typed notes count as an upload source',
      'until_signed',
      'type',
      '',
      {
        kind: 'transcript',
        body: { body: words, source: 'upload', retention_mode: 'until_signed', retention_reason: '', session_id: 9 },
      },
    ],
  ] as const)('%s', (_name, choice, mode, reason, step) => {
    expect(retentionStep(choice, words, mode, reason, 9)).toEqual(step);
  });

  it('does nothing without a transcript', () => {
    expect(retentionStep('retained', '  ', 'live', 'x', 9)).toEqual({ kind: 'none' });
  });

  it.each([
    ['retained, no reason', 'retained', 'words', ' ', 'Add a reason before retaining a verbatim transcript.'],
    ['retained with reason', 'retained', 'words', 'Court order', null],
    ['retained but no transcript', 'retained', '', '', null],
    ['until signed, no reason', 'until_signed', 'words', '', null],
  ] as const)('blocks saving: %s', (_name, choice, transcript, reason, problem) => {
    expect(retentionProblem(choice, transcript, reason)).toBe(problem);
  });
});

describe('source check', () => {
  it.each([
    ['a transcript wins', 'live', 'Verbatim.', { processNote: 'P', sessionNotes: 'S' }, { text: 'Verbatim.', type: 'live transcript' }],
    [
      'a process note with notes and fields',
      'type',
      '',
      { processNote: 'P', sessionNotes: 'S', structured: ['', 'F'] },
      { text: 'P\nS\nF', type: 'process note' },
    ],
    ['typed notes', 'type', '', { sessionNotes: 'S', structured: ['F'] }, { text: 'S\nF', type: 'typed session source' }],
    ['nothing', 'type', '', {}, { text: '', type: 'typed session source' }],
  ] as const)('source: %s', (_name, mode, transcript, form, source) => {
    expect(sourceFor(mode, transcript, form)).toEqual(source);
  });

  it.each([
    [
      'a failure makes it red',
      [
        { severity: 'fail', title: 'Conflicts', detail: '"9 of 10"' },
        { severity: 'pass', title: 'Supported', detail: 'x' },
      ],
      1,
      0,
      'red',
      ['Conflicts: "9 of 10"'],
    ],
    [
      'a warning makes it amber',
      [{ severity: 'warn', title: 'Not found in source', detail: '"Med review"' }],
      0,
      1,
      'yellow',
      ['Not found in source: "Med review"'],
    ],
    ['all passing is green with no findings', [{ severity: 'pass', title: 'Supported', detail: 'x' }], 0, 0, 'green', []],
  ] as const)('%s', (_name, checks, fail_count, warn_count, tone, findings) => {
    const verdict = verdictOf({
      summary: 's',
      fail_count,
      warn_count,
      checks: [...checks],
      grounding: { provenance: { type: 'live transcript' } },
    });
    expect(verdict).toEqual({ tone, summary: 's', comparedWith: 'live transcript', findings });
  });

  it('says when no source was attached', () => {
    expect(verdictOf({ checks: [], grounding: { source_provided: false, provenance: null } }).comparedWith).toBeNull();
  });
});
