import { describe, expect, it } from 'vitest';
import { isAudio, quickOutcome } from './quick.logic';

describe('recordings', () => {
  it.each([
    ['session.m4a', '', true],
    ['Session.MP3', '', true],
    ['memo', 'audio/ogg', true],
    ['clip.webm', 'video/webm', true],
    ['intake.pdf', 'application/pdf', false],
    ['IMG_0412.heic', '', false],
  ])('%s (%s) → %s', (name, type, expected) => expect(isAudio({ name, type })).toBe(expected));
});

describe('what the answer leads to', () => {
  it.each([
    ['a named chart', { patient_id: 14, fields: { firstName: 'Ana' } }, { kind: 'open', id: 14 }],
    ['nothing read', { fields: { firstName: '  ' }, draftSections: {} }, { kind: 'list' }],
    ['an empty answer', null, { kind: 'list' }],
    ['a bad chart number', { patient_id: 'x' }, { kind: 'list' }],
  ])('%s', (_, answer, expected) => expect(quickOutcome(answer as never, 'exact')).toEqual(expected));

  it('makes a chart from the fields, with the sections standing in for missing ones', () => {
    const outcome = quickOutcome(
      {
        fields: { firstName: 'Ana', lastName: 'Reyes', caseType: 'couple', phone: '555-0100', medicalHistory: 'Asthma.' },
        draftSections: {
          presentingConcerns: 'Arguments about money.',
          clientOverview: 'Married eight years, two children.',
          historyContext: 'Prior couples work in 2019.',
          strengthsAndGoals: 'Both want to stay together.',
          riskAndSafety: 'No violence reported.',
        },
      },
      'exact',
    );
    expect(outcome).toEqual({ kind: 'create', record: expect.any(Object) });
    expect(outcome.kind === 'create' && outcome.record).toMatchObject({
      display_name: 'Ana Reyes',
      client_type: 'couple',
      phone: '555-0100',
      presenting_concerns: 'Arguments about money.',
      notes: 'Married eight years, two children.',
      mental_health_history: 'Prior couples work in 2019.',
      medical_history: 'Asthma.',
      risk_screening: 'No violence reported.',
      treatment_goals: 'Both want to stay together.',
      email: null,
    });
  });

  it('never names a chart after a placeholder from scrubbed text', () => {
    const outcome = quickOutcome(
      { fields: { displayName: '[NAME]', firstName: '[NAME]', phone: '[PHONE]' }, suggested_initials: 'M.G.' },
      'scrubbed',
    );
    expect(outcome.kind === 'create' && outcome.record).toMatchObject({ display_name: 'M.G.', first_name: null, phone: null });
  });
});
