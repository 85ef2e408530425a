import { afterEach, describe, expect, it } from 'vitest';
import { changeLanguage, type LanguageCode } from '../../core/i18n';
import type { PatientRecord } from '../patients';
import {
  headerSubLine,
  initialTab,
  letterFileName,
  letterPdf,
  missingRequired,
  nextSessionLabel,
  overviewCardText,
  overviewSignature,
  primaryDiagnosis,
  riskChip,
  shouldGenerateOverview,
  visibleTabs,
} from './chart.logic';
import type { SessionRecord } from '../sessions';

describe('initial tab', () => {
  it.each([
    ['', 'overview'],
    ['?tab=sessions', 'sessions'],
    ['?tab=letters&focus=safety', 'safety'],
    ['?focus=assessments&tab=plan', 'plan'],
    ['?tab=timeline', 'overview'],
    ['?tab=nonsense', 'overview'],
    ['?focus=documents', 'documents'],
  ])('%j opens %s', (query, tab) => {
    expect(initialTab(new URLSearchParams(query))).toBe(tab);
  });

  it('shows the supervision tab to trainees and associates only', () => {
    expect(visibleTabs('licensed')).not.toContain('supervision');
    expect(visibleTabs('trainee')).toContain('supervision');
    expect(visibleTabs('associate')).toEqual([
      'overview',
      'timeline',
      'sessions',
      'plan',
      'safety',
      'tasks',
      'supervision',
      'documents',
      'letters',
    ]);
  });
});

describe('overview regeneration', () => {
  const record: PatientRecord = { id: 1, client_id: 'CLT-001', notes: 'n', diagnoses: 'F41.1', presenting_concerns: 'worry' };
  const sessions: SessionRecord[] = [{ id: 9, updated_at: '2025-01-02T00:00:00Z', note_format: 'SOAP', assessment: 'a', plan: 'p' }];
  const signature = overviewSignature(record, sessions);
  const stored = { ...record, client_overview: 'Old.', client_overview_signature: signature };

  it('fingerprints notes, diagnoses, concerns and each session in list order', () => {
    expect(JSON.parse(signature)).toEqual({
      notes: 'n',
      diagnoses: 'F41.1',
      presenting: 'worry',
      sessions: [[9, '2025-01-02T00:00:00Z', 'SOAP', 'a', 'p']],
    });
    expect(JSON.parse(overviewSignature({ id: 2 }, [{ id: 3, created_at: 'c' }])).sessions).toEqual([[3, 'c', null, null, null]]);
  });

  it.each([
    ['no overview stored yet', { record, sessions }, true],
    ['a plain reload of an up-to-date chart', { record: stored, sessions }, false],
    [
      'an edited session note (new updated_at)',
      { record: stored, sessions: [{ ...sessions[0]!, updated_at: '2025-02-01T00:00:00Z' }] },
      true,
    ],
    ['a stored signature but an empty overview', { record: { ...stored, client_overview: ' ' }, sessions }, true],
    ['no sessions yet', { record, sessions: [] }, false],
    ['record not loaded', { record: undefined, sessions }, false],
    ['a generation already running', { record, sessions, running: true }, false],
    ['the same content already attempted (it failed)', { record, sessions, attempted: signature }, false],
    ['new content after a failed attempt', { record: { ...record, notes: 'changed' }, sessions, attempted: signature }, true],
  ])('%s → generate %s', (_label, input, generate) => {
    const result = shouldGenerateOverview({ running: false, attempted: null, ...input });
    expect(result !== null).toBe(generate);
  });

  it.each([
    ['## Summary\n**Maya** is improving. She sleeps better.', 'Maya is improving.'],
    ['- first point, no period', 'first point, no period'],
    ['', ''],
  ])('card text of %j is %j', (text, shown) => {
    expect(overviewCardText(text)).toBe(shown);
  });

  it('caps the card at 600 characters', () => {
    expect(overviewCardText('x'.repeat(700))).toHaveLength(600);
  });
});

describe('risk chip', () => {
  it.each([
    [{ risk_level: { level: 'high' } }, { status: { risk_level: 'none' } }, 'High'],
    [{ risk_level: { level: 'low' } }, { status: { risk_level: 'acute' } }, 'Acute'],
    [{ risk_level: { level: 'moderate' } }, { status: { risk_level: 'watch' } }, 'Watch'],
    [{ risk_level: { level: 'moderate' } }, null, 'Moderate'],
    [null, { status: { risk_level: 'elevated' } }, 'Elevated'],
    [null, { status: { risk_level: 'none' } }, 'Low'],
    [{ risk_level: null }, null, 'Not assessed'],
    [null, null, 'Not assessed'],
    [null, { status: { risk_level: 'not_assessed' } }, 'Not assessed'],
    [{ risk_level: null }, { status: { risk_level: 'not_assessed' } }, 'Not assessed'],
    [{ risk_level: { level: 'low' } }, { status: { risk_level: 'not_assessed' } }, 'Low'],
    [null, { status: { risk_level: '' } }, 'Not assessed'],
    [null, { status: { risk_level: 'unheard-of' } }, 'Not assessed'],
  ])('header %j with case intelligence %j → %s', (header, intelligence, label) => {
    const chip = riskChip(header, intelligence);
    expect(chip.label).toBe(label);
    // Unknown wears the neutral colour, never the safe one.
    expect(chip.level === null).toBe(label === 'Not assessed');
  });

  describe('in the interface language', () => {
    afterEach(() => changeLanguage('en'));
    it.each<[LanguageCode, string, string, string]>([
      ['es', 'Alto', 'En observación', 'Bajo'],
      ['fr', 'Élevé', 'Sous surveillance', 'Faible'],
      ['zh', '高', '观察', '低'],
    ])('%s: the words of the levels are translated', async (language, high, watch, low) => {
      await changeLanguage(language);
      expect(riskChip({ risk_level: { level: 'high' } }, null).label).toBe(high);
      expect(riskChip(null, { status: { risk_level: 'watch' } }).label).toBe(watch);
      expect(riskChip(null, { status: { risk_level: 'none' } }).label).toBe(low);
    });

    it('the stored English words of the header line are read in Spanish', async () => {
      await changeLanguage('es');
      expect(headerSubLine({ id: 1, age: 40, gender: 'Male', session_modality: 'hybrid', record_mode: 'standard' })).toBe(
        '40 · Masculino · Híbrida · estándar',
      );
    });
  });
});

describe('primary diagnosis', () => {
  it.each([
    ['Provisional primary: F43.10 PTSD. Rule out MDD.', 'F43.10 PTSD'],
    ['- **F41.1 Generalized anxiety disorder**; F32.1 MDD', 'F41.1 Generalized anxiety disorder'],
    ['["F32.1 Major depressive disorder", "F41.1 GAD"]', 'F32.1 Major depressive disorder'],
    ['Adjustment concerns, no formal diagnosis yet', 'Adjustment concerns, no formal diagnosis yet'],
    ['', ''],
  ])('%j → %j', (text, dx) => {
    expect(primaryDiagnosis(text)).toBe(dx);
  });

  it('builds the sub-line from what is on file', () => {
    expect(headerSubLine({ id: 1, age: 34, gender: 'Female', session_modality: 'in_person', record_mode: 'court_ordered' })).toBe(
      '34 · Female · In person · \u2068court ordered\u2069',
    );
    // A value the form does not offer is shown as stored, isolated from the text around it.
    expect(headerSubLine({ id: 1, gender: 'Two-spirit', record_mode: 'standard' })).toBe('\u2068Two-spirit\u2069 · standard');
  });

  it('takes the age from the date of birth over a stale stored age', () => {
    const line = headerSubLine({ id: 1, age: 65, date_of_birth: '1960-01-01' }, null, new Date(2026, 11, 13));
    expect(line.startsWith('66 · ')).toBe(true);
  });
});

describe('letters', () => {
  const options = [
    { key: 'to', label: 'Recipient', required: true },
    { key: 'ok', label: 'Consent', type: 'checkbox', required: true },
    { key: 'extra', label: 'Extra' },
  ];
  it.each([
    [{}, ['Recipient', 'Consent']],
    [{ to: '  ', ok: false }, ['Recipient', 'Consent']],
    [{ to: 'HR', ok: true }, []],
  ])('%j is missing %j', (values, missing) => {
    expect(missingRequired(options, values)).toEqual(missing);
  });

  it.each([
    [{ id: 4, title: 'Support letter for Maya B.' }, 'Support_letter_for_Maya_B_.txt'],
    [{ id: 4, title: '' }, 'letter_4.txt'],
    [{ id: 7 }, 'letter_7.txt'],
  ])('%j downloads as %s', (letter, name) => {
    expect(letterFileName(letter)).toBe(name);
  });

  it('marks a draft letter on every page of its PDF, and a finalized one not at all', () => {
    const text = 'December 14, 2026\n\nHR,\n\n…\n\nSincerely,\n\nAna Ruiz, LMFT 12345';
    expect(letterPdf({ title: 'Attendance confirmation', status: 'draft' }, text)).toMatchObject({
      title: 'Attendance confirmation',
      meta: ['DRAFT: NOT FINALIZED'],
      footer: 'DRAFT: NOT FINALIZED',
      blocks: [{ text }],
    });
    const final = letterPdf({ title: '', status: 'finalized' }, text);
    expect(final).toMatchObject({ title: 'Letter', meta: [], footer: 'Confidential' });
    expect(letterFileName({ id: 3, title: 'Attendance confirmation' }, 'pdf')).toBe('Attendance_confirmation.pdf');
  });
});

describe('next session label', () => {
  afterEach(() => changeLanguage('en'));

  // Local wall-clock times, so the expectations hold in any time zone the tests run in.
  const now = new Date(2026, 2, 5, 8, 0);
  const laterToday = new Date(2026, 2, 5, 14, 30).toISOString();
  const nextWeek = new Date(2026, 2, 9, 9, 5).toISOString();

  it.each<[LanguageCode, string, string]>([
    ['en', laterToday, 'Today 2:30 PM'],
    ['en', nextWeek, 'Mar 9 9:05 AM'],
    ['fr', laterToday, "Aujourd'hui 14:30"],
    ['fr', nextWeek, '9 mars 9:05'],
    ['zh', nextWeek, '3月9日 9:05'],
  ])('%s: %s', async (language, when, expected) => {
    await changeLanguage(language);
    // ICU versions differ on a plain or a narrow no-break space before AM/PM.
    expect(nextSessionLabel(when, now).replace(/\s/g, ' ')).toBe(expected);
  });

  it('says so when nothing is booked', () => {
    expect(nextSessionLabel(null, now)).toBe('None scheduled');
  });
});
