import { translate } from '../../core/i18n';
import { contactMethodToSend, looksLikeEmail, smsConsentToSend, type PatientRecord } from '../patients';

export const PROFILE_GENDERS = ['Female', 'Male', 'Non-binary', 'Transgender', 'Other', 'Prefer not to say'];
export const CASE_TYPES = ['individual', 'couple', 'family', 'child', 'group'];
export const DURATIONS = [45, 50, 53, 55, 60, 90];
export const MODALITIES = ['in-person', 'telehealth', 'hybrid'];

export interface ProfileState {
  client_id: string;
  first_name: string;
  last_name: string;
  phone: string;
  email: string;
  preferred_contact_method: string;
  sms_consent: boolean;
  age_range: string;
  gender: string;
  session_modality: string;
  session_duration: string;
  case_type: string;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** Name parts from the record, or from the display name split at its first run of blanks. */
export function splitName(record: PatientRecord): [string, string] {
  if (text(record.first_name) || text(record.last_name)) return [text(record.first_name), text(record.last_name)];
  const match = /^(\S+)\s+([\s\S]*)$/.exec(text(record.display_name).trim());
  return match ? [match[1] ?? '', (match[2] ?? '').trim()] : [text(record.display_name).trim(), ''];
}

export function initialProfile(record: PatientRecord): ProfileState {
  const [first, last] = splitName(record);
  const modality = text(record.session_modality) === 'in_person' ? 'in-person' : text(record.session_modality) || 'in-person';
  return {
    client_id: text(record.client_id),
    first_name: first,
    last_name: last,
    phone: text(record.phone),
    email: text(record.email),
    preferred_contact_method: text(record.preferred_contact_method) || 'ask',
    sms_consent: Number(record.sms_consent ?? 0) === 1 || record.sms_consent === true,
    age_range: text(record.age_range),
    gender: text(record.gender),
    session_modality: modality,
    session_duration: String(record.session_duration ?? 50),
    case_type: text(record.case_type) || text(record.client_type) || 'individual',
  };
}

export function profileError(state: ProfileState): string | null {
  const email = state.email.trim();
  if (email && !looksLikeEmail(email)) return translate("That email doesn't look right. Double-check and try again.");
  return null;
}

export function profileBody(state: ProfileState): Record<string, unknown> {
  const first = state.first_name.trim();
  const last = state.last_name.trim();
  const duration = Number.parseInt(state.session_duration, 10);
  return {
    client_id: state.client_id.trim(),
    first_name: first,
    last_name: last,
    display_name: [first, last].filter(Boolean).join(' ') || null,
    phone: state.phone.trim(),
    email: state.email.trim(),
    preferred_contact_method: contactMethodToSend(state.preferred_contact_method, state.email, state.phone, state.sms_consent),
    sms_consent: smsConsentToSend(state.phone, state.sms_consent),
    age_range: state.age_range.trim(),
    gender: state.gender,
    session_modality: state.session_modality,
    session_duration: Number.isFinite(duration) ? duration : 50,
    case_type: state.case_type,
    client_type: state.case_type,
  };
}
