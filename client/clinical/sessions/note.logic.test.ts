import { describe, expect, it } from 'vitest';
import { builtinInstrument, noteAlert, scoreAnswers } from '../assessments';
import {
  addCode,
  buildPayload,
  carryOver,
  clinicianToday,
  countWords,
  emptyNotes,
  lockState,
  normaliseSections,
  openRecord,
  shouldComplete,
  shouldScan,
  suggestCpt,
  type NoteFormat,
  type NoteMeta,
  type Sections,
} from './note.logic';
import { readStash, stashKey, STASH_TTL_MS, writeStash } from './stash.logic';

const meta: NoteMeta = {
  session_date: '2026-03-04',
  icd10_codes: 'F41.1',
  cpt_code: '90834',
  duration_minutes: 45,
  present_member_ids: [],
  speaker_map: {},
  relational_modality: '',
};

describe('format payloads', () => {
  it.each([
    [
      'SOAP',
      { subjective: 's', objective: 'o', assessment: 'a', plan: 'p' },
      { subjective: 's', objective: 'o', assessment: 'a', plan: 'p' },
    ],
    ['DAP', { subjective: 'd', assessment: 'a', plan: 'p' }, { subjective: 'd', objective: '', assessment: 'a', plan: 'p' }],
    ['GIRP', { goals: 'g', intervention: 'i', response: 'r', plan: 'p' }, { subjective: 'g', objective: 'i', assessment: 'r', plan: 'p' }],
    [
      'DMH_SIR',
      { situation: 's', interventions: 'i', response: '', risk_safety: 'no SI', functioning_medical_necessity: '', plan_homework: 'h' },
      { subjective: 's', objective: 'i', assessment: 'Risk/Safety: no SI', plan: 'h' },
    ],
  ] as const)('%s saves its sections flat and every format in notes_json', (format, sections, flat) => {
    const notes = emptyNotes();
    notes[format] = { ...notes[format], ...sections };
    notes.SOAP.plan ||= 'kept from another format';
    const payload = buildPayload({
      notes,
      activeFormat: format,
      intake: false,
      workspace: { customTemplate: 'x' },
      meta,
      relational: false,
    });
    expect(payload).toMatchObject({ ...flat, note_format: format, session_date: '2026-03-04', duration_minutes: 45 });
    const stored = JSON.parse(payload.notes_json as string);
    expect(Object.keys(stored)).toEqual(['SOAP', 'BIRP', 'DAP', 'GIRP', 'DMH_SIR', 'WORKSPACE']);
    expect(stored.WORKSPACE).toEqual({ customTemplate: 'x' });
    expect(stored.SOAP.plan).toBeTruthy();
  });

  it('marks an intake and keeps the format it was written in', () => {
    const payload = buildPayload({ notes: emptyNotes(), activeFormat: 'DAP', intake: true, workspace: {}, meta, relational: false });
    expect(payload.note_format).toBe('INTAKE');
    expect(JSON.parse(payload.notes_json as string).WORKSPACE.generatedNoteFormat).toBe('DAP');
  });

  it.each([
    ['letters', 'SOAP', { S: 'a', o: 'b' }, { subjective: 'a', objective: 'b', assessment: '', plan: '' }],
    ['BIRP words', 'BIRP', { behavior: 'b', Intervention: 'i', R: 'r' }, { subjective: 'b', objective: 'i', assessment: 'r', plan: '' }],
    ['DAP data', 'DAP', { data: 'd' }, { subjective: 'd', assessment: '', plan: '' }],
    [
      'GIRP from SOAP keys',
      'GIRP',
      { subjective: 'g', objective: 'i', assessment: 'r', plan: 'p' },
      { goals: 'g', intervention: 'i', response: 'r', plan: 'p' },
    ],
    [
      'DMH SIR camel case',
      'DMH_SIR',
      { situation: 's', intervention: 'i', riskSafety: 'r', functioningMedicalNecessity: 'f', planHomework: 'p' },
      { situation: 's', interventions: 'i', response: '', risk_safety: 'r', functioning_medical_necessity: 'f', plan_homework: 'p' },
    ],
  ] as const)('the key normaliser reads %s', (_label, format, source, sections) => {
    expect(normaliseSections(format, source)).toEqual(sections);
  });
});

describe('opening a note', () => {
  it('fills only DAP data, assessment and plan for an intake generated as DAP', () => {
    const opened = openRecord({
      id: 1,
      note_format: 'INTAKE',
      subjective: 'd',
      objective: 'never shown',
      assessment: 'a',
      plan: 'p',
      notes_json: JSON.stringify({ WORKSPACE: { generatedNoteFormat: 'DAP' } }),
    });
    expect(opened).toMatchObject({ activeFormat: 'DAP', intake: true });
    expect(opened.notes.DAP).toEqual({ subjective: 'd', assessment: 'a', plan: 'p' });
    expect(opened.notes.SOAP.subjective).toBe('');
  });

  it.each([
    [
      'notes_json under lower case without underscore',
      { note_format: 'DMH_SIR', notes_json: JSON.stringify({ dmhsir: { situation: 'x' } }) },
      'DMH_SIR',
      'situation',
      'x',
    ],
    [
      'flat columns when its own format has no text',
      { note_format: 'BIRP', subjective: 'flat', notes_json: JSON.stringify({ BIRP: {} }) },
      'BIRP',
      'subjective',
      'flat',
    ],
    [
      'the first format with text otherwise',
      { note_format: 'SOAP', notes_json: JSON.stringify({ GIRP: { goals: 'g' } }) },
      'GIRP',
      'goals',
      'g',
    ],
    ['flat columns without notes_json', { note_format: 'GIRP', subjective: 'goal' }, 'GIRP', 'goals', 'goal'],
  ])('reads %s', (_label, record, active, key, text) => {
    const opened = openRecord({ id: 1, ...record });
    expect(opened.activeFormat).toBe(active);
    expect((opened.notes as Record<string, Record<string, string>>)[active]![key]).toBe(text);
  });
});

describe('service code suggestion', () => {
  it.each([
    [{ intake: false, caseType: 'individual', duration: 37 }, '90832'],
    [{ intake: false, caseType: 'individual', duration: 38 }, '90834'],
    [{ intake: false, caseType: 'individual', duration: 52 }, '90834'],
    [{ intake: false, caseType: 'individual', duration: 53 }, '90837'],
    [{ intake: false, caseType: 'individual', duration: '' }, '90832'],
    [{ intake: false, caseType: 'individual', duration: 'abc' }, '90832'],
    [{ intake: false, caseType: 'couple', duration: 90 }, '90847'],
    [{ intake: false, caseType: 'family', duration: 30 }, '90847'],
    [{ intake: false, caseType: 'group', duration: 53 }, '90853'],
    [{ intake: true, caseType: 'group', duration: 20 }, '90791'],
  ])('%o suggests %s', (input, code) => {
    expect(suggestCpt(input)).toBe(code);
  });

  it('adds a tapped code once, re-joined with commas', () => {
    expect(addCode('F41.1 F32.1,', 'F43.10')).toBe('F41.1, F32.1, F43.10');
    expect(addCode('F41.1, f43.10', 'F43.10')).toBe('F41.1, f43.10');
  });
});

describe('locking states', () => {
  it.each([
    [{ signed_at: null, cosign_status: 'none' }, 'editable'],
    [{ signed_at: '2026-03-04T10:00:00Z', cosign_status: 'none' }, 'signed'],
    [{ signed_at: '2026-03-04T10:00:00Z', cosign_status: 'pending' }, 'pending'],
    [{ signed_at: null, cosign_status: 'pending' }, 'pending'],
    [{ signed_at: '2026-03-04T10:00:00Z', cosign_status: 'cosigned' }, 'cosigned'],
    [{ signed_at: null, cosign_status: 'rejected' }, 'returned'],
    [{ signed_at: '2026-03-04T10:00:00Z', cosign_status: 'rejected' }, 'signed'],
  ])('%o is %s', (record, state) => {
    expect(lockState(record)).toBe(state);
  });
});

describe('live aids', () => {
  const long = "Client reports a hard week at work and says: I'm not suicidal, just tired.";
  it.each([
    ['the first text long enough', long, null, true],
    ['under 50 characters', "I'm not suicidal, just tired.", null, false],
    ['the same text again', long, long, false],
    ['one letter changed at equal length', long.replace('not', 'now'), long, true],
    ['a few characters added', `${long} Ok.`, long, true],
  ])('scans %s', (_label, text, last, expected) => {
    expect(shouldScan(text, last)).toBe(expected);
  });

  it.each([
    ['11 characters', 'Client said', { start: 11, end: 11 }, false],
    ['12 characters at the end', 'Client said ', { start: 12, end: 12 }, false],
    ['12 letters at the end', 'Client said.', { start: 12, end: 12 }, true],
    ['the caret before the end', 'Client said that', { start: 3, end: 3 }, false],
    ['a selection', 'Client said that', { start: 0, end: 16 }, false],
  ])('completes %s: %s', (_label, text, caret, expected) => {
    expect(shouldComplete(text, caret)).toBe(expected);
  });
});

describe('the unsaved-edit stash', () => {
  const key = stashKey('session-note-desktop', 7, 12, null);
  const data = {
    notes: { SOAP: { subjective: 'words', objective: '', assessment: '', plan: '' } },
    activeFormat: 'SOAP' as const,
    meta: {},
  };

  it('is keyed by clinician, client and session', () => {
    expect(key).toBe('nuvo_stash:7:session-note-desktop:12:new');
    expect(stashKey('session-note', null, 3, 9)).toBe('nuvo_stash:anon:session-note:3:9');
  });

  it.each([
    ['47 hours old', 47, true],
    ['49 hours old', 49, false],
  ])('a stash %s is offered: %s', (_label, hours, offered) => {
    const now = Date.UTC(2026, 2, 4, 12);
    writeStash(key, data, now - hours * 3600_000);
    expect(Boolean(readStash(key, now))).toBe(offered);
    expect(Boolean(localStorage.getItem(key))).toBe(offered);
  });

  it('offers nothing when the stash holds no words, and survives damaged storage', () => {
    writeStash(key, { ...data, notes: { SOAP: { subjective: '  ' } } });
    expect(readStash(key)).toBeNull();
    localStorage.setItem(key, '{broken');
    expect(readStash(key)).toBeNull();
    expect(STASH_TTL_MS).toBe(48 * 3600_000);
  });
});

describe('the editor’s C-SSRS grades by the gravest item endorsed', () => {
  const cssrs = builtinInstrument('cssrs');
  const answers = (yes: number[]) => cssrs.questions.map((_q, index) => (yes.includes(index + 1) ? 1 : 0));
  it.each<[number[], string | null]>([
    [[], null],
    [[1], 'passive-ideation'],
    [[1, 2], 'active-ideation'],
    [[6], 'active-ideation'],
    [[1, 6], 'active-ideation'],
    [[4], 'active-ideation'],
    [[1, 2, 3, 4, 5, 6], 'active-ideation'],
  ])('items %j raise %s', (items, alert) => {
    const result = scoreAnswers(cssrs, answers(items));
    expect(noteAlert(cssrs, result)).toBe(alert);
    if (items.includes(6)) expect(result.level?.label).not.toMatch(/passive/i);
  });
});

describe('session date', () => {
  it('is the clinician’s calendar day in their zone', () => {
    expect(clinicianToday('America/Los_Angeles', new Date('2026-03-05T03:30:00Z'))).toBe('2026-03-04');
    expect(clinicianToday('Asia/Tokyo', new Date('2026-03-04T20:00:00Z'))).toBe('2026-03-05');
  });
});

describe('word count', () => {
  it.each<[Record<string, string>, number]>([
    [{ subjective: '', plan: '   \n ' }, 0],
    [{ subjective: '  Slept better,\n\tfewer  panic attacks. ' }, 5],
    [{ subjective: 'Mood low.', objective: '', plan: 'Weekly sessions continue.' }, 5],
  ])('of %j is %i', (sections, expected) => {
    expect(countWords(sections)).toBe(expected);
  });
});

describe('carrying a note into another format', () => {
  const soap = { subjective: 'Slept five hours', objective: 'Tearful', assessment: 'Low mood', plan: 'Weekly' };
  it.each([
    [
      'SOAP to DAP: what was observed joins the data',
      'SOAP',
      'DAP',
      soap,
      { subjective: 'Slept five hours\n\nTearful', assessment: 'Low mood', plan: 'Weekly' },
    ],
    [
      'DAP to SOAP',
      'DAP',
      'SOAP',
      { subjective: 'Said and seen', assessment: 'A', plan: 'P' },
      { subjective: 'Said and seen', objective: '', assessment: 'A', plan: 'P' },
    ],
    [
      'SOAP to BIRP',
      'SOAP',
      'BIRP',
      soap,
      { subjective: 'Slept five hours', objective: 'Tearful', assessment: 'Low mood', plan: 'Weekly' },
    ],
  ] as [string, NoteFormat, NoteFormat, Sections, Sections][])('%s', (_case, from, to, sections, expected) => {
    expect(carryOver(from, to, sections)).toEqual(expected);
  });
});
