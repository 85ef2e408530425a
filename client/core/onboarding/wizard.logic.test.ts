import { describe, expect, it } from 'vitest';
import {
  associateNextStep,
  associateShownStep,
  firstCaseBody,
  isWelcomeBack,
  profileText,
  schoolEmailVerified,
  supervisorBody,
  trainingBody,
  traineeShownStep,
} from './wizard.logic';

describe('step arithmetic', () => {
  it.each([
    [undefined, 1],
    [0, 1],
    [1, 2],
    [4, 5],
    // Saved through step 5 but not finished: step 5 again.
    [5, 5],
    [9, 5],
    ['3', 1],
  ])('trainee state step %s shows step %i', (step, shown) => expect(traineeShownStep(step)).toBe(shown));

  it.each([
    [undefined, 1],
    [0, 1],
    [3, 3],
    [7, 5],
  ])('associate state step %s opens on %i', (step, shown) => expect(associateShownStep(step)).toBe(shown));

  it.each([
    [2, 2, 3],
    [4, 4, 5],
    [5, 5, 5],
    // A refused save keeps the step it had and still moves on.
    [2, undefined, 3],
    [3, 0, 2],
  ])('after saving step %i with answer %s the wizard is on %i', (current, answer, next) =>
    expect(associateNextStep(current, answer)).toBe(next),
  );
});

describe('welcome back', () => {
  const now = new Date('2026-05-04T12:00:00Z');
  it.each([
    ['2026-05-03T13:00:00Z', 0, false], // 23 hours
    ['2026-05-03T12:00:00Z', 0, false], // exactly a day
    ['2026-05-03T11:59:00Z', 0, true],
    ['2026-04-01T00:00:00Z', 2, false],
    [null, 0, false],
  ])('created %s, step %i', (created, step, shown) => expect(isWelcomeBack(created, step, now)).toBe(shown));
});

describe('profile text', () => {
  it('numbers the given answers among themselves', () => {
    expect(profileText({ tone: ' Warm & collegial ', else: 'I work nights.', why: '   ' })).toBe(
      'Step 1: Tone\nWarm & collegial\n\n---\n\nStep 2: Anything else you want Nuvo to know about you?\nI work nights.',
    );
  });

  it('uses the shorter wording for populations', () => {
    expect(profileText({ populations: 'Teens' })).toBe('Step 1: Client populations or issues you work with most?\nTeens');
  });

  it('is empty without answers', () => expect(profileText({})).toBe(''));
});

describe('step bodies', () => {
  const empty = { preferred: '', first_name: '', last_name: '', email: '', phone: '', presenting_concerns: '', notes: '' };
  it.each([
    [{ ...empty }, 'New client'],
    [{ ...empty, first_name: ' Ana ', last_name: 'Ruiz' }, 'Ana Ruiz'],
    [{ ...empty, preferred: 'A.R.', first_name: 'Ana' }, 'A.R.'],
  ])('first case %j is named %s', (form, name) => {
    const body = firstCaseBody(form);
    expect(body.display_name).toBe(name);
    expect(body.client_type).toBe('individual');
    expect(body.email).toBeNull();
  });

  it('leaves a blank school email out and reads the year as a number', () => {
    expect(
      trainingBody({ discipline: 'mft', practice_state: '', school_email: ' ', training_program: 'MA', expected_graduation_year: '2027' }),
    ).toEqual({
      discipline: 'mft',
      practice_state: null,
      training_program: 'MA',
      expected_graduation_year: 2027,
    });
  });

  it.each([
    ['me@school.edu', true, ' ME@school.edu ', true],
    ['me@school.edu', true, 'other@school.edu', false],
    ['me@school.edu', false, 'me@school.edu', false],
    [null, true, '', false],
  ])('saved %s verified %s typed %s', (saved, verified, typed, expected) =>
    expect(schoolEmailVerified(saved, verified, typed)).toBe(expected),
  );

  it('adds the school supervisor only when ticked', () => {
    const form = {
      site_name_person: 'Dr. A',
      site_email: 'a@x.test',
      site_name: 'Clinic',
      hasSchool: false,
      school_name: 'Prof B',
      school_email: '',
    };
    expect(supervisorBody(form)).toEqual({ site: { name: 'Dr. A', email: 'a@x.test', site_name: 'Clinic' } });
    expect(supervisorBody({ ...form, hasSchool: true }).school).toEqual({ name: 'Prof B', email: '' });
  });
});
