import { describe, expect, it } from 'vitest';
import { flatColumns } from '../../clinical/sessions';
import { cleanSection, icd10Codes, sectionsFromRaw, sessionDate, splitDocumentation } from './note.logic';

describe('generated text into a chart note', () => {
  it.each([
    ['emphasis and headings', '## Plan\n**Continue** the *sleep log*.', 'Plan\nContinue the sleep log.'],
    ['dashes', 'Calmer \u2014 slept 6 hours \u2013 mostly', 'Calmer  -  slept 6 hours  -  mostly'],
    ['bullets and blank runs', '- one\n* two\n\u2022 three\n\n\n\nfour', 'one\ntwo\nthree\n\nfour'],
    ['numbers in prose stay', 'Rated 4*2 out of 10.', 'Rated 4*2 out of 10.'],
  ])('cleans %s', (_name, input, output) => {
    expect(cleanSection(input)).toBe(output);
  });

  it.each([
    ['repeated codes once each, in order', 'Primary F41.1. Rule out F32.0; F41.1 again.', 'F41.1, F32.0'],
    ['none', 'Diagnosis deferred.', ''],
    ['at most eight', 'F01 F02 F03 F04 F05 F06 F07 F08 F09', 'F01, F02, F03, F04, F05, F06, F07, F08'],
  ])('ICD-10 codes: %s', (_name, text, codes) => {
    expect(icd10Codes(text)).toBe(codes);
  });

  it.each([
    [
      'SOAP "Subjective:" with text',
      'SOAP',
      'Subjective: Slept better.\nObjective: Calm.\nA: Improving.\nPlan: Log.',
      {
        subjective: 'Slept better.',
        objective: 'Calm.',
        assessment: 'Improving.',
        plan: 'Log.',
      },
    ],
    [
      'no heading at all: whole in the first field',
      'SOAP',
      'Client slept better.\nPlan to continue.',
      {
        subjective: 'Client slept better.\nPlan to continue.',
        objective: '',
        assessment: '',
        plan: '',
      },
    ],
    [
      'markdown headings on their own lines',
      'SOAP',
      '**Subjective**\nTired.\n### Plan\nRest.',
      {
        subjective: 'Tired.',
        objective: '',
        assessment: '',
        plan: 'Rest.',
      },
    ],
    [
      'a sentence starting with a heading word is not a heading',
      'SOAP',
      'Subjective: Said a plan was made.\nPlanning ahead helps.',
      {
        subjective: 'Said a plan was made.\nPlanning ahead helps.',
        objective: '',
        assessment: '',
        plan: '',
      },
    ],
    [
      'GIRP goals land in subjective',
      'GIRP',
      'Goals: Reduce panic.\nIntervention: Breathing.\nResponse: Engaged.\nPlan: Practice.',
      {
        subjective: 'Reduce panic.',
        objective: 'Breathing.',
        assessment: 'Engaged.',
        plan: 'Practice.',
      },
    ],
    [
      'DMH SIR joins response, risk and functioning',
      'DMH_SIR',
      'Situation: Anxious.\nInterventions Used: CBT.\nClient Response: Engaged.\nRisk / Safety: Denies SI.\nFunctioning / Medical Necessity: Missed work.\nPlan / Homework: Log.',
      {
        subjective: 'Anxious.',
        objective: 'CBT.',
        assessment: 'Client Response: Engaged.\n\nRisk/Safety: Denies SI.\n\nFunctioning/Medical Necessity: Missed work.',
        plan: 'Log.',
      },
    ],
    [
      'BIRP with a dash',
      'BIRP',
      'Behavior - Restless.\nResponse - Receptive.',
      {
        subjective: 'Restless.',
        objective: '',
        assessment: 'Receptive.',
        plan: '',
      },
    ],
  ] as const)('%s', (_name, format, documentation, fields) => {
    expect(flatColumns(format, splitDocumentation(format, documentation))).toEqual(fields);
  });

  it('takes sections from raw markers when none were sent', () => {
    expect(sectionsFromRaw('x ===DOCUMENTATION===\nS: a\n===SUPERVISION===\n ask \n')).toEqual({
      documentation: 'S: a',
      supervision: 'ask',
    });
  });
});

describe('session date', () => {
  it.each([
    ['an evening in California is still that day', '2026-03-05T03:30:00Z', 'America/Los_Angeles', '2026-03-04'],
    ['a morning in Tokyo is already the next day', '2026-03-04T20:00:00Z', 'Asia/Tokyo', '2026-03-05'],
    ['UTC', '2026-03-04T23:59:00Z', 'UTC', '2026-03-04'],
  ])('%s', (_name, instant, zone, day) => {
    expect(sessionDate(new Date(instant), zone)).toBe(day);
  });

  it('falls back to the device zone for an unknown zone instead of failing', () => {
    expect(sessionDate(new Date('2026-03-04T12:00:00Z'), 'Mars/Olympus')).toMatch(/^2026-03-0[45]$/);
  });
});
