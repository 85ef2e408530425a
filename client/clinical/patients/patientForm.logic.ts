import { ageOn, parseCalendarDate } from '../../core/lib/dates';
import { phrase } from '../../core/i18n';
import type { PatientRecord } from './types';

export type UnitKind = 'individual' | 'couple' | 'family';

export const GENDER_OPTIONS = [
  'Male',
  'Female',
  'Non-binary',
  'Transgender male',
  'Transgender female',
  'Gender fluid',
  'Prefer not to say',
  'Other',
];

export interface PatientFormState {
  kind: UnitKind;
  members: string[];
  display_name: string;
  first_name: string;
  last_name: string;
  age: string;
  gender: string;
  date_of_birth: string;
  phone: string;
  email: string;
  preferred_contact_method: 'ask' | 'email' | 'sms';
  sms_consent: boolean;
  presenting_concerns: string;
  diagnoses: string;
  icd10_codes: string;
  address: string;
  insurance_payer_name: string;
  insurance_member_id: string;
  notes: string;
}

// Member rows start empty: a suggested name would be saved as if the clinician had typed it.
export function defaultMembers(kind: UnitKind): string[] {
  if (kind === 'couple') return ['', ''];
  if (kind === 'family') return ['', '', ''];
  return [];
}

export function addMember(members: readonly string[]): string[] {
  return [...members, ''];
}

/** A unit keeps at least one member. */
export function removeMember(members: readonly string[], index: number): string[] {
  if (members.length <= 1) return [...members];
  return members.filter((_, i) => i !== index);
}

const text = (value: unknown): string => (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value));

export function parseMembers(members: unknown): string[] {
  if (Array.isArray(members)) return members.map(text).filter(Boolean);
  if (typeof members !== 'string' || members.trim() === '') return [];
  try {
    const parsed: unknown = JSON.parse(members);
    return Array.isArray(parsed) ? parsed.map(text).filter(Boolean) : [];
  } catch {
    return [];
  }
}

function kindOf(record: PatientRecord | null): UnitKind {
  const kind = record?.client_type ?? record?.case_type;
  return kind === 'couple' || kind === 'family' ? kind : 'individual';
}

export function initialFormState(record: PatientRecord | null): PatientFormState {
  const kind = kindOf(record);
  const members = record ? parseMembers(record.members) : [];
  const method = record?.preferred_contact_method;
  return {
    kind,
    members: kind === 'individual' ? [] : members.length ? members : defaultMembers(kind),
    display_name: text(record?.display_name),
    first_name: text(record?.first_name),
    last_name: text(record?.last_name),
    age: record?.age === null || record?.age === undefined ? '' : String(record.age),
    gender: text(record?.gender),
    date_of_birth: text(record?.date_of_birth),
    phone: text(record?.phone),
    email: text(record?.email),
    preferred_contact_method: method === 'email' || method === 'sms' ? method : 'ask',
    sms_consent: Number(record?.sms_consent ?? 0) === 1 || record?.sms_consent === true,
    presenting_concerns: text(record?.presenting_concerns),
    diagnoses: text(record?.diagnoses),
    icd10_codes: text(record?.icd10_codes),
    address: text(record?.address),
    insurance_payer_name: text(record?.insurance_payer_name),
    insurance_member_id: text(record?.insurance_member_id),
    notes: text(record?.notes),
  };
}

/** The contact preference that may be stored: one whose channel cannot be used becomes "ask". */
export function contactMethodToSend(method: string, email: string, phone: string, smsConsent: boolean): 'ask' | 'email' | 'sms' {
  if (method === 'email') return email.trim() ? 'email' : 'ask';
  if (method === 'sms') return phone.trim() && smsConsent ? 'sms' : 'ask';
  return 'ask';
}

export function smsConsentToSend(phone: string, smsConsent: boolean): 0 | 1 {
  return phone.trim() && smsConsent ? 1 : 0;
}

/** Consent belongs to a number: a different number needs consent again. */
export function consentAfterPhoneEdit(newPhone: string, storedPhone: string, consent: boolean): boolean {
  return newPhone === storedPhone ? consent : false;
}

export function integerOrNull(value: string): number | null {
  const trimmed = value.trim();
  if (!/^-?\d+$/.test(trimmed)) return null;
  return Number.parseInt(trimmed, 10);
}

export interface SaveRequest {
  method: 'POST' | 'PUT';
  path: string;
  body: Record<string, unknown>;
}

const orNull = (value: string): string | null => (value.trim() === '' ? null : value.trim());

/** The call that saves the dialog: new units go to the unit-case call, the rest to the record. */
export function saveRequest(state: PatientFormState, existing: PatientRecord | null): SaveRequest {
  const isUnit = state.kind !== 'individual';
  const members = state.members.map((m) => m.trim()).filter(Boolean);
  const individualName = [state.first_name.trim(), state.last_name.trim()].filter(Boolean).join(' ');
  const unitName = members.join(state.kind === 'couple' ? ' and ' : ', ');
  const displayName = state.display_name.trim() || (isUnit ? unitName : individualName);

  let membersField: unknown = null;
  if (isUnit) {
    membersField = existing
      ? JSON.stringify(members)
      : members.map((name) => ({ display_name: name, relationship_type: state.kind === 'couple' ? 'partner' : 'family_member' }));
  }

  const body: Record<string, unknown> = {
    client_id: existing?.client_id ?? undefined,
    display_name: displayName || null,
    first_name: isUnit ? null : orNull(state.first_name),
    last_name: isUnit ? null : orNull(state.last_name),
    client_type: state.kind,
    case_type: isUnit ? state.kind : (existing?.case_type ?? null),
    members: membersField,
    age: isUnit ? null : integerOrNull(state.age),
    gender: isUnit ? null : orNull(state.gender),
    date_of_birth: orNull(state.date_of_birth),
    phone: orNull(state.phone),
    email: orNull(state.email),
    preferred_contact_method: contactMethodToSend(state.preferred_contact_method, state.email, state.phone, state.sms_consent),
    sms_consent: smsConsentToSend(state.phone, state.sms_consent),
    presenting_concerns: orNull(state.presenting_concerns),
    diagnoses: orNull(state.diagnoses),
    icd10_codes: orNull(state.icd10_codes),
    address: orNull(state.address),
    insurance_payer_name: orNull(state.insurance_payer_name),
    insurance_member_id: orNull(state.insurance_member_id),
    notes: orNull(state.notes),
  };
  if (body.client_id === undefined) delete body.client_id;

  if (existing) return { method: 'PUT', path: `/patients/${existing.id}`, body };
  return { method: 'POST', path: isUnit ? '/patients/unit-case' : '/patients', body };
}

/** Email shape check of the profile editor: no blanks, one at-sign with text before it, and a dot inside the part after it. */
export function looksLikeEmail(value: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(value);
}

export type FormErrors = Partial<Record<'name' | 'email' | 'date_of_birth' | 'age' | `member.${number}`, string>>;

export const FORM_ERRORS = {
  name: phrase('Enter a name or initials.'),
  member: phrase("Enter this member's name or initials."),
  email: phrase("That email doesn't look right. Double-check and try again."),
  date: phrase('Enter a real date of birth, not in the future.'),
  age: phrase('Age is a whole number from 0 to 120.'),
} as const;

/** A date of birth that may be stored: empty, or a real calendar day that is not after today. */
export function dateOfBirthProblem(value: string, today: Date = new Date()): string | null {
  const trimmed = value.trim();
  if (trimmed === '') return null;
  return parseCalendarDate(trimmed) && trimmed.length === 10 && ageOn(trimmed, today) !== null ? null : FORM_ERRORS.date;
}

/**
 * The add/edit dialog's checks, one message per field; the same rules refuse imported rows. An
 * individual needs a first or last name; each member of a couple or family needs one.
 */
export function validateForm(state: PatientFormState, today: Date = new Date()): FormErrors {
  const errors: FormErrors = {};
  if (state.kind === 'individual') {
    if (!state.first_name.trim() && !state.last_name.trim() && !state.display_name.trim()) errors.name = FORM_ERRORS.name;
    const age = state.age.trim();
    if (age !== '') {
      const n = integerOrNull(age);
      if (n === null || n < 0 || n > 120) errors.age = FORM_ERRORS.age;
    }
  } else {
    if (state.members.length === 0) errors['member.0'] = FORM_ERRORS.member;
    state.members.forEach((member, i) => {
      if (!member.trim()) errors[`member.${i}`] = FORM_ERRORS.member;
    });
  }
  if (state.email.trim() && !looksLikeEmail(state.email.trim())) errors.email = FORM_ERRORS.email;
  const dob = dateOfBirthProblem(state.date_of_birth, today);
  if (dob) errors.date_of_birth = dob;
  return errors;
}
