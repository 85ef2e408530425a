import { describe, expect, it } from 'vitest';
import { EMPTY_FORM, generateBody } from './form';
import {
  relabelSpeaker,
  speakerMapOf,
  applyImport,
  importValues,
  normaliseAgeRange,
  normaliseCaseType,
  normaliseGender,
  normaliseLiving,
  normaliseReferral,
  readTurns,
  relabelTranscript,
  sortImport,
} from './import.logic';

describe('normalising an imported intake field', () => {
  it.each([
    // gender: lower-cased only when it is one of the four
    ['gender', normaliseGender, 'Female', 'female'],
    ['gender', normaliseGender, ' NONBINARY ', 'nonbinary'],
    ['gender', normaliseGender, 'Transgender', 'transgender'],
    ['gender', normaliseGender, 'Woman', ''],
    // case type: only one of the four
    ['case type', normaliseCaseType, 'Couple', 'couple'],
    ['case type', normaliseCaseType, 'couples therapy', ''],
    // age range by keywords, and by the ages a range names
    ['age range', normaliseAgeRange, 'Under 12', 'child (under 12)'],
    ['age range', normaliseAgeRange, 'Child', 'child (under 12)'],
    ['age range', normaliseAgeRange, '12–17', 'adolescent (12-17)'],
    ['age range', normaliseAgeRange, 'adolescent', 'adolescent (12-17)'],
    ['age range', normaliseAgeRange, '13-17', 'adolescent (12-17)'],
    ['age range', normaliseAgeRange, '18–25', 'young adult (18-25)'],
    ['age range', normaliseAgeRange, 'Young adult', 'young adult (18-25)'],
    ['age range', normaliseAgeRange, 'older adult', 'older adult (60+)'],
    ['age range', normaliseAgeRange, '60+', 'older adult (60+)'],
    ['age range', normaliseAgeRange, '60 and over', 'older adult (60+)'],
    ['age range', normaliseAgeRange, '65+', 'older adult (60+)'],
    ['age range', normaliseAgeRange, 'Adult', 'adult (26-59)'],
    ['age range', normaliseAgeRange, '30-39', 'adult (26-59)'],
    // a range that straddles two buckets settles neither
    ['age range', normaliseAgeRange, '55-64', ''],
    ['age range', normaliseAgeRange, 'unknown', ''],
    // referral source by keywords
    ['referral', normaliseReferral, 'Self-referred', 'self-referred'],
    ['referral', normaliseReferral, 'my primary care physician', 'physician / psychiatrist'],
    ['referral', normaliseReferral, 'Dr. Okafor, psychiatrist', 'physician / psychiatrist'],
    ['referral', normaliseReferral, 'previous therapist', 'previous therapist'],
    ['referral', normaliseReferral, 'school counsellor', 'school / educational'],
    ['referral', normaliseReferral, 'court-ordered', 'court / legal'],
    ['referral', normaliseReferral, 'EAP through employer', 'EAP'],
    ['referral', normaliseReferral, 'her mother', 'family member'],
    ['referral', normaliseReferral, 'Other', 'other'],
    ['referral', normaliseReferral, 'a friend from church', ''],
    // living situation by keywords
    ['living', normaliseLiving, 'Lives alone', 'alone'],
    ['living', normaliseLiving, 'with her husband', 'with partner / spouse'],
    ['living', normaliseLiving, 'with her mother and younger brother', 'with family of origin'],
    ['living', normaliseLiving, 'with her two children', 'with children'],
    ['living', normaliseLiving, 'roommates in a shared apartment', 'with roommates'],
    ['living', normaliseLiving, 'staying at a shelter', 'transitional / unstable housing'],
    ['living', normaliseLiving, 'a boat', ''],
  ] as const)('%s %j → %j', (_field, normalise, input, expected) => {
    expect(normalise(input)).toBe(expected);
  });
});

describe('an imported document against the form', () => {
  const answer = {
    fileName: 'intake.txt',
    fields: {
      displayName: 'Jordan Rivera',
      firstName: 'Jordan',
      lastName: 'Rivera',
      phone: '(503) 555-0142',
      gender: 'Nonbinary',
      referralSource: 'a friend',
      presentingProblem: 'Panic attacks at work.',
      symptomChecklist: ['Anxiety', 'Made up'],
      mseStructured: { mood: 'Anxious', affect: 'Sparkly' },
    },
    draftSections: { presentingConcerns: 'ignored, the field wins', historyContext: 'Treated in 2021.' },
  };

  it('maps fields to the form, never the display name, and lists what matched no choice', () => {
    const { values, unmatched } = importValues(answer);
    expect(values).toEqual({
      newClientFirstName: 'Jordan',
      newClientLastName: 'Rivera',
      newClientPhone: '(503) 555-0142',
      newClientGender: 'nonbinary',
      presentingProblem: 'Panic attacks at work.',
      historyContext: 'Treated in 2021.',
      symptomChecklist: ['Anxiety'],
      'mse.mood': 'Anxious',
    });
    expect(unmatched).toEqual([{ key: 'referralSource', value: 'a friend' }]);
  });

  it('fills empty fields and holds back the ones the clinician already wrote in', () => {
    const { values } = importValues(answer);
    const typed = { ...EMPTY_FORM, presentingProblem: 'Sleep.', mseStructured: { mood: 'Euthymic' }, newClientFirstName: 'Jordan' };
    const { fill, conflicts } = sortImport(typed, values);
    expect(conflicts).toEqual(['presentingProblem', 'mse.mood']);
    expect(fill).not.toContain('newClientFirstName');

    const kept = applyImport(typed, values, fill);
    expect(kept).toMatchObject({ presentingProblem: 'Sleep.', historyContext: 'Treated in 2021.', mseStructured: { mood: 'Euthymic' } });
    const replaced = applyImport(typed, values, [...fill, ...conflicts]);
    expect(replaced).toMatchObject({ presentingProblem: 'Panic attacks at work.', mseStructured: { mood: 'Anxious' } });
    expect(typed.mseStructured).toEqual({ mood: 'Euthymic' });
  });

  it('opens the sections it filled, so nothing imported is sent unseen', () => {
    const quick = { ...EMPTY_FORM, intakeLevel: 'quick' as const, intakeAddons: [] };
    const { values } = importValues(answer);
    expect(applyImport(quick, values, ['symptomChecklist', 'mse.mood'])).toMatchObject({
      intakeLevel: 'custom',
      intakeAddons: ['symptoms', 'mse'],
    });
    expect(applyImport(EMPTY_FORM, values, ['symptomChecklist'])).toMatchObject({ intakeLevel: 'standard' });
  });

  it.each([
    ['reasonForTherapy', ['Grief or loss', 'Anxiety or worry', 'Boredom'], ['Anxiety or worry', 'Grief or loss']],
    ['problemTypes', ['Legal', 'Work or school'], ['Work or school', 'Legal']],
    ['copingSkills', ['Journaling', 'journaling', 'Exercise'], ['Exercise', 'Journaling']],
    ['riskFlags', ['Self-harm'], ['Self-harm']],
    ['copingSkills', 'Journaling', undefined],
  ] as const)('takes the %s checklist only in its own words: %j', (key, given, kept) => {
    const { values } = importValues({ fields: { [key]: given } });
    expect(values[key]).toEqual(kept);
    if (!kept) return;
    // Applied to an empty form, the ticks are what the workspace shows and what the draft sends.
    const form = applyImport(EMPTY_FORM, values, sortImport(EMPTY_FORM, values).fill);
    expect(form[key]).toEqual(kept);
    expect(generateBody('intake', form, null)[key]).toEqual(kept);
  });

  it('opens the coping section for imported coping skills', () => {
    const { values } = importValues({ fields: { copingSkills: ['Mindfulness'] } });
    expect(applyImport(EMPTY_FORM, values, ['copingSkills'])).toMatchObject({
      intakeLevel: 'custom',
      intakeAddons: expect.arrayContaining(['coping', 'symptoms']),
    });
  });

  it('takes a case type over the untouched default and starts its speaker names', () => {
    const { values } = importValues({ fields: { caseType: 'Couple' } });
    const { fill } = sortImport(EMPTY_FORM, values);
    expect(applyImport(EMPTY_FORM, values, fill)).toMatchObject({ caseType: 'couple', members: ['Partner A', 'Partner B'] });
  });
});

describe('speaker turns kept with a draft', () => {
  it.each([
    ['turns', [{ speaker: 'Speaker 1', text: 'Hi.' }], [{ speaker: 'Speaker 1', text: 'Hi.' }]],
    ['a draft saved before separation', undefined, null],
    ['an empty list', [], null],
    ['a damaged entry', [{ speaker: 'Speaker 1', text: 'Hi.' }, { speaker: 2 }], null],
  ])('reads %s', (_, saved, turns) => {
    expect(readTurns(saved)).toEqual(turns);
  });
});

describe('renaming a speaker in a transcript the clinician may have edited', () => {
  const edited = 'Speaker 1: We argued twice, not three times.\nSpeaker 2: I felt unheard.\nSpeaker 10: Later.\nHe said "Speaker 1: no".';
  it.each([
    [
      'renames only that label at the start of its lines and keeps the edits',
      'Speaker 1',
      'Therapist',
      'Therapist: We argued twice, not three times.\nSpeaker 2: I felt unheard.\nSpeaker 10: Later.\nHe said "Speaker 1: no".',
    ],
    ['leaves the text alone for an unchanged name', 'Speaker 2', 'Speaker 2', edited],
  ])('%s', (_, from, to, expected) => {
    expect(relabelTranscript(edited, from, to)).toBe(expected);
  });
});

describe('who spoke, as the note saves it', () => {
  const turns = (...speakers: string[]) => speakers.map((speaker, i) => ({ speaker, text: `line ${i}` }));
  const MAYA = { id: 11, display_name: 'Maya Chen' };
  const THEO = { id: 12, display_name: 'Theo Chen' };
  const entry = (label: string, patient_id: number | null = null) => ({ patient_id, label, confirmed: false });

  it.each([
    ['no separated voices', null, {}, [MAYA], null],
    [
      'speakers in the order they first speak, named as renamed',
      turns('Dr. Ruiz', 'Maya', 'Dr. Ruiz', 'Theo'),
      {},
      [],
      { speaker_map: { speaker_1: entry('Dr. Ruiz'), speaker_2: entry('Maya'), speaker_3: entry('Theo') } },
    ],
    [
      'picked chart members, who were then present',
      turns('Speaker 1', 'Speaker 2', 'Speaker 3'),
      { 'Speaker 2': 11, 'Speaker 3': 12 },
      [MAYA, THEO],
      {
        speaker_map: { speaker_1: entry('Speaker 1'), speaker_2: entry('Speaker 2', 11), speaker_3: entry('Speaker 3', 12) },
        present_member_ids: [11, 12],
      },
    ],
    [
      'a pick of a chart no longer linked is left out',
      turns('Speaker 1'),
      { 'Speaker 1': 99 },
      [MAYA],
      { speaker_map: { speaker_1: entry('Speaker 1') } },
    ],
    [
      'only four slots, however many voices',
      turns('A', 'B', 'C', 'D', 'E'),
      { E: 11 },
      [MAYA],
      { speaker_map: { speaker_1: entry('A'), speaker_2: entry('B'), speaker_3: entry('C'), speaker_4: entry('D') } },
    ],
  ])('%s', (_, given, picks, members, expected) => {
    expect(speakerMapOf(given, picks, members)).toEqual(expected);
  });

  it.each([
    ['moves the pick with the name', 'Speaker 2', 'Maya', { 'Speaker 1': 12, Maya: 11 }, ['Speaker 1', 'Maya', 'Speaker 1']],
    ['merging into a named speaker keeps its pick', 'Speaker 2', 'Speaker 1', { 'Speaker 1': 12 }, ['Speaker 1', 'Speaker 1', 'Speaker 1']],
    ['a blank name changes nothing', 'Speaker 2', '   ', null, null],
  ])('renaming %s', (_, from, to, picks, speakers) => {
    const next = relabelSpeaker(turns('Speaker 1', 'Speaker 2', 'Speaker 1'), { 'Speaker 1': 12, 'Speaker 2': 11 }, from, to);
    if (picks === null) return expect(next).toBeNull();
    expect(next?.picks).toEqual(picks);
    expect(next?.turns.map((t) => t.speaker)).toEqual(speakers);
  });
});
