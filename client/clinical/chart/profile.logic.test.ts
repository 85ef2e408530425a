import { describe, expect, it } from 'vitest';
import { initialProfile, profileBody, profileError, splitName } from './profile.logic';

describe('profile editor', () => {
  it.each([
    [{ id: 1, display_name: 'Mary  Ann Lee' }, ['Mary', 'Ann Lee']],
    [{ id: 1, display_name: 'Cher' }, ['Cher', '']],
    [{ id: 1, first_name: 'Jo', display_name: 'Joanna X' }, ['Jo', '']],
  ])('prefills %j as %j', (record, names) => {
    expect(splitName(record)).toEqual(names);
  });

  it('writes the case type into both fields, the contact rule, and a null name when both parts are empty', () => {
    const state = {
      ...initialProfile({ id: 1, client_id: 'CLT-1', phone: '555' }),
      first_name: '',
      last_name: '',
      preferred_contact_method: 'sms',
      case_type: 'child',
      session_duration: '',
    };
    expect(profileBody(state)).toMatchObject({
      client_id: 'CLT-1',
      display_name: null,
      preferred_contact_method: 'ask',
      sms_consent: 0,
      case_type: 'child',
      client_type: 'child',
      session_duration: 50,
    });
  });

  it('refuses an email that does not look right, and accepts none at all', () => {
    const base = initialProfile({ id: 1 });
    expect(profileError({ ...base, email: 'nobody@home' })).toBe("That email doesn't look right. Double-check and try again.");
    expect(profileError({ ...base, email: '' })).toBeNull();
  });
});
