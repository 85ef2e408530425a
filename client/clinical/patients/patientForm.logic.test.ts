import { describe, expect, it } from 'vitest';
import {
  addMember,
  consentAfterPhoneEdit,
  contactMethodToSend,
  defaultMembers,
  initialFormState,
  looksLikeEmail,
  removeMember,
  saveRequest,
  smsConsentToSend,
  validateForm,
  type PatientFormState,
} from './patientForm.logic';

const form = (extra: Partial<PatientFormState> = {}): PatientFormState => ({ ...initialFormState(null), ...extra });

describe('members', () => {
  it('start as empty rows of the kind, grow by an empty row and keep at least one', () => {
    expect([defaultMembers('individual'), defaultMembers('couple'), defaultMembers('family')]).toEqual([[], ['', ''], ['', '', '']]);
    expect(addMember(['Ann', 'Bo'])).toEqual(['Ann', 'Bo', '']);
    expect(removeMember(['Ann', 'Bo'], 0)).toEqual(['Bo']);
    expect(removeMember(['Bo'], 0)).toEqual(['Bo']);
  });
});

describe('contact preference', () => {
  it.each([
    ['email', '', '', false, 'ask', 0],
    ['email', 'a@b.co', '', false, 'email', 0],
    ['sms', '', '555', false, 'ask', 0],
    ['sms', '', '555', true, 'sms', 1],
    ['sms', '', '  ', true, 'ask', 0],
    ['ask', '', '555', true, 'ask', 1],
  ] as const)('%s with email %j, phone %j, consent %s → %s / %i', (method, email, phone, consent, sent, smsConsent) => {
    expect(contactMethodToSend(method, email, phone, consent)).toBe(sent);
    expect(smsConsentToSend(phone, consent)).toBe(smsConsent);
  });

  it.each([
    ['555-0101', '555-0100', true, false],
    ['555-0100', '555-0100', true, true],
    ['555-010', '555-0100', true, false],
    ['555-0101', '', false, false],
  ])('typing %j over stored %j keeps consent %s → %s', (typed, stored, consent, kept) => {
    expect(consentAfterPhoneEdit(typed, stored, consent)).toBe(kept);
  });
});

describe('save payloads', () => {
  it('posts a new individual to /patients with members null and the case type of the record', () => {
    const request = saveRequest(
      form({ first_name: ' Ann ', last_name: 'Lee', age: '34', preferred_contact_method: 'sms', phone: '555' }),
      null,
    );
    expect(request).toMatchObject({ method: 'POST', path: '/patients' });
    expect(request.body).toMatchObject({
      display_name: 'Ann Lee',
      first_name: 'Ann',
      members: null,
      case_type: null,
      client_type: 'individual',
      age: 34,
      preferred_contact_method: 'ask',
      sms_consent: 0,
    });
    expect(request.body).not.toHaveProperty('client_id');
  });

  it.each([
    ['couple', 'partner'],
    ['family', 'family_member'],
  ] as const)('posts a new %s to the unit-case call with member objects, blanks dropped', (kind, relationship) => {
    const request = saveRequest(form({ kind, members: [' Sarah ', '', 'Alex'], age: 'x' }), null);
    expect(request).toMatchObject({ method: 'POST', path: '/patients/unit-case' });
    expect(request.body).toMatchObject({
      members: [
        { display_name: 'Sarah', relationship_type: relationship },
        { display_name: 'Alex', relationship_type: relationship },
      ],
      case_type: kind,
      client_type: kind,
      age: null,
    });
  });

  it('sends an existing unit with PUT and the members as JSON text', () => {
    const couple = { id: 7, client_id: 'CPL-001', client_type: 'couple', members: '["Sarah","Alex"]', display_name: 'Sarah and Alex' };
    const request = saveRequest({ ...initialFormState(couple), members: ['Sarah', 'Alex', 'Soul-3'] }, couple);
    expect(request).toMatchObject({ method: 'PUT', path: '/patients/7' });
    expect(request.body).toMatchObject({
      client_id: 'CPL-001',
      members: '["Sarah","Alex","Soul-3"]',
      case_type: 'couple',
      display_name: 'Sarah and Alex',
    });
  });

  it('keeps the stored case type of an individual being edited', () => {
    const child = { id: 3, client_id: 'CLT-003', case_type: 'child', first_name: 'Mo' };
    expect(saveRequest(initialFormState(child), child).body.case_type).toBe('child');
  });
});

describe('email check', () => {
  it.each([
    ['a@b.co', true],
    ['first.last@clinic.example.org', true],
    ['a@b', false],
    ['@b.co', false],
    ['a@@b.co', false],
    ['a b@c.co', false],
    ['a@.co', false],
    ['a@b.', false],
  ])('%j → %s', (email, ok) => {
    expect(looksLikeEmail(email)).toBe(ok);
  });
});

describe('form validation', () => {
  const today = new Date(2026, 11, 13);
  it.each<[string, Partial<PatientFormState>, string[]]>([
    ['a blank individual', {}, ['name']],
    ['initials only', { first_name: 'J.' }, []],
    ['a last name only', { last_name: 'Berg' }, []],
    ['a blank couple', { kind: 'couple', members: ['', ''] }, ['member.0', 'member.1']],
    ['a couple with one name', { kind: 'couple', members: ['Sarah', ' '] }, ['member.1']],
    ['a named family', { kind: 'family', members: ['Ana', 'Luis', 'Sofia'] }, []],
    ['a bad email', { first_name: 'Ann', email: 'ann@example' }, ['email']],
    ['an impossible date of birth', { first_name: 'Ann', date_of_birth: '1985-13-45' }, ['date_of_birth']],
    ['29 February of a common year', { first_name: 'Ann', date_of_birth: '2001-02-29' }, ['date_of_birth']],
    ['a date of birth tomorrow', { first_name: 'Ann', date_of_birth: '2026-12-14' }, ['date_of_birth']],
    ['a date of birth today', { first_name: 'Ann', date_of_birth: '2026-12-13' }, []],
    ['an age of 121', { first_name: 'Ann', age: '121' }, ['age']],
  ])('%s', (_, extra, fields) => {
    expect(Object.keys(validateForm(form(extra), today)).sort()).toEqual(fields);
  });
});
