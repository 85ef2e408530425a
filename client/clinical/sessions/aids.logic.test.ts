import { describe, expect, it } from 'vitest';
import { emptyNotes } from './note.logic';
import {
  analysisCard,
  mergeDictation,
  styleCaptures,
  checkSource,
  cleanSummaryText,
  conversionTargets,
  convertedSections,
  flattenNote,
} from './aids.logic';

describe('what a note check sends', () => {
  it('flattens only the written sections, joined by blank lines', () => {
    expect(flattenNote({ subjective: ' Slept 5 h. ', objective: '', assessment: 'PHQ-9 = 14.', plan: '  ' })).toBe(
      'Slept 5 h.\n\nPHQ-9 = 14.',
    );
    expect(flattenNote({ subjective: ' ', plan: '' })).toBe('');
  });

  const transcripts = [
    { session_id: 7, source: 'live', retention_mode: 'until_signed', body: 'temporary' },
    { session_id: 9, source: 'upload', retention_mode: 'retained', body: 'other session' },
    { session_id: 7, source: 'dictate', retention_mode: 'retained', body: 'gone', deleted_at: '2026-01-01T00:00:00Z' },
    { session_id: 7, source: 'live', retention_mode: 'retained', body: 'the kept one' },
  ];
  const workspace = { inputSnapshot: { processNote: 'Talked about work.', sessionNotes: '', ongoingPlanHomework: 'Sleep log.' } };

  it.each<[string, number | null, Record<string, unknown>, { text: string; type: string }]>([
    ['the first retained, undeleted transcript of this session', 7, workspace, { text: 'the kept one', type: 'retained live transcript' }],
    ['else the workspace inputs', 9 + 1, workspace, { text: 'Talked about work.\n\nSleep log.', type: 'Workspace session source' }],
    [
      'a new note has no transcript of its own',
      null,
      workspace,
      { text: 'Talked about work.\n\nSleep log.', type: 'Workspace session source' },
    ],
    ['nothing at all', 10, {}, { text: '', type: '' }],
    ['an empty snapshot is nothing', 10, { inputSnapshot: { sessionNotes: ' ' } }, { text: '', type: '' }],
  ])('%s', (_name, sessionId, space, expected) => {
    expect(checkSource(transcripts, sessionId, space)).toEqual(expected);
  });
});

describe('conversion', () => {
  it('offers every format but the note’s own', () => {
    expect(conversionTargets('DAP')).toEqual(['SOAP', 'BIRP', 'GIRP', 'DMH_SIR']);
  });

  it('reads converted sections under SOAP-shaped keys, and refuses an empty answer', () => {
    expect(convertedSections('GIRP', { converted: { subjective: 'G', objective: 'I', assessment: 'R', plan: 'P' } })).toEqual({
      goals: 'G',
      intervention: 'I',
      response: 'R',
      plan: 'P',
    });
    expect(convertedSections('DAP', { converted: { subjective: ' ' } })).toBeNull();
    expect(convertedSections('DAP', { error: 'x' })).toBeNull();
  });
});

describe('the analysis card', () => {
  it('keeps numbers, doses and dates while making text plain', () => {
    expect(cleanSummaryText('## Plan\n1. Sertraline 50 mg — review on 12/18\n- PHQ-9 14 Moderate, **improving**')).toBe(
      'Plan Sertraline 50 mg - review on 12/18 PHQ-9 14 Moderate, improving',
    );
  });

  it.each<[string, string, string[], string]>([
    [
      'codes in order, each once, at most eight',
      'F41.1 then F32.A, F41.1 again; Z63.0. A01 B02 C03 D04 E05 G06 H07.',
      ['F41.1', 'F32.A', 'Z63.0', 'A01', 'B02', 'C03', 'D04', 'E05'],
      '',
    ],
    ['a code ending a sentence', 'Consider F43.10.', ['F43.10'], ''],
    ['no code inside a longer word or number', 'PHQ-9 of 14, item Q9 and F4 only; XF41.1 is not one.', [], ''],
  ])('%s', (_name, feedback, codes) => {
    expect(analysisCard(feedback).codes).toEqual(codes);
  });

  it('skips preamble and short sentences for the snippet, taking the first three that remain', () => {
    const feedback = [
      '## Clinical summary',
      'Below is a structured clinical analysis of the session note provided.',
      'Client reports sleeping about six hours a night, up from four last month.',
      'Short one.',
      'The codes that fit are listed under the diagnosis heading below here.',
      'Mood is brighter and she used breathing skills before two work meetings.',
      'PHQ-9 today 11, down from 16 four weeks ago, consistent with improvement.',
      'Continue behavioural activation with one scheduled walk on three days.',
    ].join('\n');
    expect(analysisCard(feedback).snippet).toBe(
      'Client reports sleeping about six hours a night, up from four last month. Mood is brighter and she used breathing skills before two work meetings. PHQ-9 today 11, down from 16 four weeks ago, consistent with improvement.',
    );
  });

  it('falls back to the first 380 characters when every sentence is preamble or short', () => {
    const feedback = `Please note the following points ${'word '.repeat(100)}`;
    expect(analysisCard(feedback).snippet).toHaveLength(380);
    expect(analysisCard('Short.').snippet).toBe('Short.');
  });
});

describe('dictation', () => {
  const dictated = { subjective: 'Slept 6 h.', objective: 'Paced breathing.', assessment: 'Anxiety 4/10.', plan: 'Sleep log.' };

  it('adds to every format without replacing what is written, DAP keeping what was observed in its data', () => {
    const notes = emptyNotes();
    notes.SOAP.subjective = 'Typed first.';
    const { notes: merged, added } = mergeDictation(notes, dictated);
    expect(merged.SOAP).toEqual({
      subjective: 'Typed first.\n\nSlept 6 h.',
      objective: 'Paced breathing.',
      assessment: 'Anxiety 4/10.',
      plan: 'Sleep log.',
    });
    expect(merged.DAP).toEqual({ subjective: 'Slept 6 h.\n\nPaced breathing.', assessment: 'Anxiety 4/10.', plan: 'Sleep log.' });
    expect(merged.GIRP).toEqual({ goals: 'Slept 6 h.', intervention: 'Paced breathing.', response: 'Anxiety 4/10.', plan: 'Sleep log.' });
    expect(merged.DMH_SIR).toMatchObject({
      situation: 'Slept 6 h.',
      interventions: 'Paced breathing.',
      response: 'Anxiety 4/10.',
      plan_homework: 'Sleep log.',
      risk_safety: '',
    });
    expect(added.SOAP).toEqual(dictated);
  });

  it('owes one capture per dictated section of the saved format, with its final text', () => {
    expect(
      styleCaptures(
        { subjective: 'Slept 6 h.', plan: 'Sleep log.' },
        { subjective: 'Slept 6 hours.', plan: 'Sleep log.', objective: 'x' },
        4,
      ),
    ).toEqual([
      { session_id: 4, source: 'dictation', ai_draft: 'Slept 6 h.', final_text: 'Slept 6 hours.' },
      { session_id: 4, source: 'dictation', ai_draft: 'Sleep log.', final_text: 'Sleep log.' },
    ]);
  });
});
