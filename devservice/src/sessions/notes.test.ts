import { describe, expect, it } from 'vitest';
import { autocomplete, riskScan, suggestCodes, suggestCpt } from './aids.js';
import { checkNotesJson, flatColumns, signatureLines, textExport, wrapText } from './notes.js';

describe('note formats', () => {
  it.each([
    [
      'SOAP',
      { subjective: 's', objective: 'o', assessment: 'a', plan: 'p' },
      { subjective: 's', objective: 'o', assessment: 'a', plan: 'p' },
    ],
    [
      'BIRP',
      { subjective: 'b', objective: 'i', assessment: 'r', plan: 'p' },
      { subjective: 'b', objective: 'i', assessment: 'r', plan: 'p' },
    ],
    [
      'DAP',
      { subjective: 'd', objective: 'stray', assessment: 'a', plan: 'p' },
      { subjective: 'd', objective: '', assessment: 'a', plan: 'p' },
    ],
    [
      'GIRP',
      { goals: 'g', intervention: 'i', response: 'r', plan: 'p' },
      { subjective: 'g', objective: 'i', assessment: 'r', plan: 'p' },
    ],
    [
      'DMH_SIR',
      {
        situation: 's',
        interventions: 'i',
        response: 'r',
        risk_safety: '',
        functioning_medical_necessity: 'f',
        plan_homework: 'h',
      },
      {
        subjective: 's',
        objective: 'i',
        assessment: 'Client Response: r\n\nFunctioning/Medical Necessity: f',
        plan: 'h',
      },
    ],
  ] as const)('%s maps its sections into the flat columns', (format, sections, flat) => {
    expect(flatColumns(format, sections)).toEqual(flat);
  });

  it.each([
    ['not JSON', '{"SOAP":', '"notes_json" must be JSON text.'],
    ['an array', '[]', '"notes_json" must be an object.'],
    ['a section that is not text', '{"SOAP":{"plan":3}}', '"notes_json" SOAP must be an object of texts.'],
    ['a WORKSPACE that is a list', '{"WORKSPACE":[]}', '"notes_json" WORKSPACE must be an object.'],
  ])('refuses notes_json that is %s', (_label, value, message) => {
    expect(() => checkNotesJson(value)).toThrow(message);
  });

  it('wraps export text at 52 columns, keeps paragraphs and lets a long word stand alone', () => {
    const long = 'x'.repeat(60);
    expect(wrapText(`one two\n\n${long} end`)).toEqual(['    one two', '', `    ${long}`, '    end']);
  });

  it('exports markup-looking text as it was typed, with numbers and doses intact', () => {
    const record = {
      session_date: '2026-03-04',
      note_format: 'SOAP',
      notes_json: JSON.stringify({
        SOAP: {
          subjective: '<script>x</script> sertraline 50 mg, PHQ-9 = 12',
          objective: '',
          assessment: '',
          plan: '',
        },
      }),
      duration_minutes: 53,
      cpt_code: '90837',
    };
    const text = textExport({ patientName: 'A', therapistName: 'B', exportedAt: 'now', zone: 'UTC' }, [record]);
    expect(text).toContain('  [S] SUBJECTIVE:\n    <script>x</script> sertraline 50 mg, PHQ-9 = 12');
    expect(text).toContain('  Format: SOAP  |  Duration: 53 min');
    expect(text).toContain('  CPT: 90837');
    expect(text.trimEnd().endsWith('This document contains confidential clinical information.')).toBe(true);
  });
});

describe('what an export says of a note', () => {
  const signed = {
    signed_at: '2026-12-14T07:30:00Z',
    signed_by_name: 'Lena Ortiz',
    signed_by_credentials: 'LMFT 100001',
  };
  it.each([
    ['a draft', {}, ['  DRAFT: NOT SIGNED. This note is not part of the signed record.']],
    [
      'a signed note, on the clinician’s evening',
      signed,
      ['  Signed electronically by Lena Ortiz, LMFT 100001 on Dec 13, 2026 at 11:30 PM PST.'],
    ],
    [
      'a note waiting for its co-signer',
      { ...signed, cosign_status: 'pending', pending_cosigner_name: 'Omar Reyes' },
      [
        '  Signed electronically by Lena Ortiz, LMFT 100001 on Dec 13, 2026 at 11:30 PM PST.',
        '  Co-signature pending from Omar Reyes.',
      ],
    ],
    [
      'a co-signed note',
      {
        ...signed,
        cosign_status: 'cosigned',
        cosigned_by_name: 'Omar Reyes',
        cosigned_by_credentials: 'LCSW 300003',
        cosigned_at: '2026-12-14T18:00:00Z',
      },
      [
        '  Signed electronically by Lena Ortiz, LMFT 100001 on Dec 13, 2026 at 11:30 PM PST.',
        '  Co-signed by Omar Reyes, LCSW 300003 on Dec 14, 2026 at 10:00 AM PST.',
      ],
    ],
  ])('%s', (_case, record, lines) => {
    expect(signatureLines(record, 'America/Los_Angeles')).toEqual(lines);
  });

  it('marks a draft at its head as well as its foot, so no page of it passes for signed', () => {
    const text = textExport(
      { patientName: 'A', therapistName: 'B', exportedAt: '2026-12-14T07:30:00Z', zone: 'America/Los_Angeles' },
      [{ session_date: '2026-12-13', note_format: 'SOAP' }],
    );
    expect(text).toContain('  Exported: Dec 13, 2026 at 11:30 PM PST');
    expect(text.match(/DRAFT: NOT SIGNED/g)).toHaveLength(2);
  });
});

describe('editor aids', () => {
  it.each([
    ['intake first, whatever else', { noteFormat: 'INTAKE', clientType: 'group', durationMinutes: 20 }, '90791'],
    ['group at any length', { noteFormat: 'SOAP', clientType: 'group', durationMinutes: 20 }, '90853'],
    ['couple at 90 minutes', { noteFormat: 'SOAP', clientType: 'couple', durationMinutes: 90 }, '90847'],
    ['family', { noteFormat: 'DAP', clientType: 'family', durationMinutes: 50 }, '90847'],
    ['37 minutes', { noteFormat: 'SOAP', clientType: 'individual', durationMinutes: 37 }, '90832'],
    ['38 minutes', { noteFormat: 'SOAP', clientType: 'individual', durationMinutes: 38 }, '90834'],
    ['52 minutes', { noteFormat: 'SOAP', clientType: 'individual', durationMinutes: 52 }, '90834'],
    ['53 minutes', { noteFormat: 'SOAP', clientType: 'individual', durationMinutes: 53 }, '90837'],
    ['an unreadable duration', { noteFormat: 'SOAP', clientType: '', durationMinutes: NaN }, '90832'],
  ])('suggests the service code for %s', (_label, input, code) => {
    expect(suggestCpt(input)).toBe(code);
  });

  it('suggests diagnosis codes from the note’s words, not from negated ones', () => {
    const result = suggestCodes({
      noteText: 'Panic attacks on the train. No alcohol use.',
      clientType: 'individual',
      durationMinutes: 45,
      noteFormat: 'SOAP',
    });
    expect(result).toMatchObject({
      source: 'keyword',
      cpt_code: '90834',
      cpt_label: '45 min individual psychotherapy',
    });
    expect((result.icd10 as { code: string }[]).map((c) => c.code)).toEqual(['F41.0']);
  });

  it.each([
    ['a plain statement', 'Client says she feels suicidal most evenings.', ['suicidal_ideation']],
    ['an edit at equal length', "Client said: I'm now suicidal.", ['suicidal_ideation']],
    ['a negated mention', "Client said: I'm not suicidal. Denies SI.", []],
    ['a word that only contains a phrase', 'Gunther discussed cuttingboards and his therapist.', []],
    ['an acronym in lower case', 'si, she said in Spanish', []],
    ['a later unnegated mention', 'Denies SI. Later said she wants to die.', ['suicidal_ideation']],
    [
      'several kinds at once',
      'Hopeless about work; partner hits me; thought about an overdose.',
      ['overdose', 'abuse', 'hopelessness'],
    ],
  ])('risk scan: %s', (_label, text, ids) => {
    expect(riskScan(text).map((risk) => risk.id)).toEqual(ids);
  });

  it('gives each risk a snippet of the words around it', () => {
    expect(riskScan('Slept poorly. Client says she wants to die some nights.')[0]).toMatchObject({
      label: 'Suicidal ideation',
      snippet: expect.stringContaining('wants to die'),
    });
  });

  it.each([
    ['finishes a half-typed word from the note', 'Practised breathing exercises. More breat', 'hing'],
    [
      'continues after a word used before',
      'Reviewed the sleep diary today. Will check the sleep ',
      'diary today Will check',
    ],
    ['offers nothing without an earlier use', 'Brand new words only here ', ''],
  ])('ghost text %s', (_label, before, suggestion) => {
    expect(autocomplete(before)).toBe(suggestion);
  });
});
