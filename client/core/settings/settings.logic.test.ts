import { describe, expect, it } from 'vitest';
import { checkPassword, checkProfile, chosenZone, timeZoneOptions, sectionsFor } from './settings.logic';

describe('profile check', () => {
  it.each([
    ['Maya', 'Lindqvist', { ok: true, body: { first_name: 'Maya', last_name: 'Lindqvist' } }],
    ['  Maya ', '  ', { ok: true, body: { first_name: 'Maya', last_name: null } }],
    ['   ', 'Lindqvist', { ok: false, error: 'First name is required.' }],
    ['', '', { ok: false, error: 'First name is required.' }],
  ])('"%s" "%s"', (first, last, expected) => {
    expect(checkProfile(first, last)).toEqual(expected);
  });
});

describe('password check', () => {
  it.each([
    [{ current: '', next: 'short', confirm: 'other' }, 'Enter your current password.'],
    [{ current: 'old', next: 'short', confirm: 'other' }, 'New password must be at least 8 characters.'],
    [{ current: 'old', next: '1234567', confirm: '1234567' }, 'New password must be at least 8 characters.'],
    [{ current: 'old', next: 'long enough', confirm: 'long enough ' }, 'New passwords do not match.'],
  ])('reports the first problem in order: %o', (fields, error) => {
    expect(checkPassword(fields)).toEqual({ ok: false, error });
  });

  it('sends the passwords untrimmed', () => {
    expect(checkPassword({ current: ' old ', next: ' 12345678', confirm: ' 12345678' })).toEqual({
      ok: true,
      body: { current_password: ' old ', new_password: ' 12345678' },
    });
  });
});

describe('time zones', () => {
  const options = timeZoneOptions(['Europe/Berlin', 'America/Los_Angeles', 'America/Argentina/Buenos_Aires', 'Asia/Tokyo']);

  it('puts the familiar names first and lists every other zone by identifier', () => {
    const labels = options.map((option) => option.label);
    expect(labels.slice(0, 3)).toEqual(['Alaska (AKST/AKDT)', 'Central (CST/CDT)', 'Central Europe (CET/CEST)']);
    expect(labels.slice(-2)).toEqual(['America/Argentina/Buenos Aires', 'Europe/Berlin']);
    expect(new Set(options.map((o) => o.value)).size).toBe(options.length);
    expect(options.find((o) => o.value === 'Asia/Tokyo')?.label).toBe('Tokyo (JST)');
  });

  it.each([
    ['Europe/Berlin', 'Europe/Berlin'],
    ['Mars/Olympus', 'America/Los_Angeles'],
    [null, 'America/Los_Angeles'],
    [undefined, 'America/Los_Angeles'],
  ])('a saved %s shows as %s', (saved, shown) => {
    expect(chosenZone(saved, options)).toBe(shown);
  });

  it('offers the runtime list by default', () => {
    expect(timeZoneOptions().length).toBeGreaterThan(300);
  });
});

describe('settings sections', () => {
  it.each([
    ['a staff account', true, 'licensed', ['Account', 'Appearance', 'Support']],
    ['a trainee', false, 'trainee', ['Account', 'Defaults', 'Learning', 'Supervision', 'Schedule & calendar', 'Nuvo', 'Support']],
    [
      'an associate',
      false,
      'associate',
      ['Account', 'Defaults', 'Practice', 'Personalization', 'Supervision', 'Schedule & calendar', 'Nuvo', 'Support'],
    ],
    [
      'a licensed clinician',
      false,
      'licensed',
      ['Account', 'Defaults', 'Practice', 'Personalization', 'Schedule & calendar', 'Billing identity', 'Nuvo', 'Support'],
    ],
    [
      'an account whose stage is not set',
      false,
      null,
      ['Account', 'Defaults', 'Practice', 'Personalization', 'Schedule & calendar', 'Billing identity', 'Nuvo', 'Support'],
    ],
  ])('%s sees its own sections in order', (_, staff, credential, sections) => {
    expect(sectionsFor(staff, credential)).toEqual(sections);
  });
});
