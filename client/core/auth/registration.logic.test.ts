import { describe, expect, it } from 'vitest';
import { emptyRegistration, lookupBoard, registrationBody, registrationProblem, type RegistrationForm } from './registration.logic';

const complete: RegistrationForm = {
  ...emptyRegistration('associate'),
  firstName: ' Rosa ',
  lastName: ' Marin ',
  email: ' rosa@example.org ',
  password: 'correct horse',
  confirmPassword: 'correct horse',
  credentialNumber: 'AMFT 1',
};

describe('registration checks, in order', () => {
  it.each<[string, Partial<RegistrationForm>, string | null]>([
    [
      'everything missing reports the first name first',
      { firstName: '', lastName: '', confirmPassword: 'x', credentialNumber: '', practiceState: '' },
      'First name is required.',
    ],
    ['then the last name', { lastName: ' ', confirmPassword: 'x', credentialNumber: '' }, 'Last name is required.'],
    ['then the passwords', { confirmPassword: 'x', credentialNumber: '' }, 'Passwords do not match.'],
    [
      'then the license number of an associate',
      { credentialNumber: ' ' },
      'License number is required for associate and licensed accounts.',
    ],
    [
      'and of a licensed therapist',
      { credentialType: 'licensed', credentialNumber: '' },
      'License number is required for associate and licensed accounts.',
    ],
    ['but not of a trainee', { credentialType: 'trainee', credentialNumber: '' }, null],
    ['then the practice state', { practiceState: '' }, 'Practice state is required for credential verification.'],
    ['a complete form passes', {}, null],
  ])('%s', (_name, change, problem) => {
    expect(registrationProblem({ ...complete, ...change })).toBe(problem);
  });
});

describe('regulatory board lookup', () => {
  it.each<[string, string, string, boolean]>([
    ['CA', 'mft', 'California Board of Behavioral Sciences', true],
    ['CA', 'psychology', 'California Board of Psychology', true],
    ['NY', 'psychology', 'New York State Office of the Professions', true],
    ['OR', 'mft', 'Oregon mental health licensing board', false],
    ['MA', 'msw', 'Massachusetts Division of Occupational Licensure', true],
    ['OH', 'mft', 'OH licensing board', false],
    ['az', 'mft', 'AZ licensing board', false],
  ])('%s / %s gives %s', (state, discipline, name, hasUrl) => {
    const board = lookupBoard(state, discipline);
    expect(board.name).toBe(name);
    expect(board.url !== null).toBe(hasUrl);
    if (board.url) expect(board.url).toMatch(/^https:\/\//);
  });
});

describe('the sign-up request', () => {
  it('trims names, keeps the looked-up board with its address, and leaves out empty fields', () => {
    expect(registrationBody(complete, 'America/New_York')).toEqual({
      first_name: 'Rosa',
      last_name: 'Marin',
      email: 'rosa@example.org',
      password: 'correct horse',
      credential_type: 'associate',
      credential_number: 'AMFT 1',
      discipline: 'mft',
      practice_state: 'CA',
      regulatory_board: 'California Board of Behavioral Sciences',
      regulatory_board_url: 'https://search.dca.ca.gov/',
      preferred_timezone: 'America/New_York',
    });
  });

  it('sends a typed board without the looked-up address, and the fallback time zone', () => {
    const body = registrationBody({ ...complete, regulatoryBoard: ' My county board ', referralCode: 'FRIEND' }, '');
    expect(body.regulatory_board).toBe('My county board');
    expect(body).not.toHaveProperty('regulatory_board_url');
    expect(body.referral_code).toBe('FRIEND');
    expect(body.preferred_timezone).toBe('America/Los_Angeles');
  });
});
