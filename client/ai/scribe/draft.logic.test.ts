import { afterEach, describe, expect, it } from 'vitest';
import { chooseDraft, draftKey, hasContent, readLocalDraft, writeLocalDraft, type WorkspaceDraft } from './draft.logic';

const NOW = new Date('2026-03-10T12:00:00Z').getTime();
const DAY = 24 * 60 * 60 * 1000;
const draft = (daysOld: number, notes = 'Talked about sleep.'): WorkspaceDraft => ({
  form: { sessionNotes: notes },
  sessionType: 'ongoing',
  captureMode: 'type',
  transcriptRetention: 'draft_only',
  transcriptRetentionReason: '',
  output: null,
  editableOutput: null,
  activeTab: 'documentation',
  linkedPatientId: 4,
  newClientId: '',
  savedAt: new Date(NOW - daysOld * DAY).toISOString(),
});

afterEach(() => localStorage.clear());

describe('draft keys', () => {
  it.each([
    [7, 4, 'nuvo.workspaceDraft:7:4'],
    [7, null, 'nuvo.workspaceDraft:7:new'],
    [null, 4, 'nuvo.workspaceDraft:anon:4'],
  ])('clinician %s, chart %s → %s', (clinician, patient, key) => {
    expect(draftKey(clinician, patient)).toBe(key);
  });
});

describe('local drafts', () => {
  it.each([
    ['6 days old', 6, true],
    ['exactly 7 days old', 7, true],
    ['8 days old', 8, false],
  ])('a copy %s is kept: %s', (_name, days, kept) => {
    writeLocalDraft('k', draft(days));
    expect(readLocalDraft('k', NOW) !== null).toBe(kept);
    expect(localStorage.getItem('k') !== null).toBe(kept);
  });

  it('treats an unreadable copy as none and removes it', () => {
    localStorage.setItem('k', '{"form":');
    expect(readLocalDraft('k', NOW)).toBeNull();
    expect(localStorage.getItem('k')).toBeNull();
  });

  it('keeps one clinician’s draft out of another’s key', () => {
    writeLocalDraft(draftKey(1, 4), draft(0));
    expect(readLocalDraft(draftKey(2, 4), NOW)).toBeNull();
    expect(readLocalDraft(draftKey(1, 4), NOW)?.form).toEqual({ sessionNotes: 'Talked about sleep.' });
  });
});

describe('which copy opens', () => {
  const local = draft(6, 'local');
  const older = draft(7, 'cloud');
  const newer = draft(1, 'cloud');
  it.each([
    ['a local copy newer than the cloud wins and is pushed', local, { draft: older, savedAt: older.savedAt }, 'local', true, true],
    ['a newer cloud copy wins', local, { draft: newer, savedAt: newer.savedAt }, 'cloud', false, false],
    ['no cloud copy: the local one opens offline and is pushed', local, null, 'local', true, true],
    ['the cloud unreachable: the local one opens, nothing pushed', local, 'unreachable', 'local', true, false],
    ['only the cloud', null, { draft: newer, savedAt: newer.savedAt }, 'cloud', false, false],
  ] as const)('%s', (_name, mine, cloud, winner, offline, push) => {
    const restored = chooseDraft(mine, cloud);
    expect(restored?.draft.form.sessionNotes).toBe(winner);
    expect(restored).toMatchObject({ offline, push });
  });

  it('nothing anywhere opens nothing', () => {
    expect(chooseDraft(null, null)).toBeNull();
    expect(chooseDraft(null, 'unreachable')).toBeNull();
  });
});

describe('what counts as content', () => {
  const defaults = { caseType: 'individual', noteFormat: 'SOAP', sessionNotes: '' };
  it.each([
    ['defaults only', { ...defaults }, null, false],
    ['a typed note', { ...defaults, sessionNotes: 'x' }, null, true],
    ['a changed choice alone', { ...defaults, noteFormat: 'DAP' }, null, true],
    ['an output', { ...defaults }, { documentation: 'S: x' }, true],
    ['white space', { ...defaults, sessionNotes: '  ' }, null, false],
  ] as const)('%s → %s', (_name, form, output, expected) => {
    expect(hasContent(form, output, defaults)).toBe(expected);
  });
});
