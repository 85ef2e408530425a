import { phrase } from '../i18n';
/** The account's own settings: what each card checks before it sends anything. */

export const MIN_PASSWORD_LENGTH = 8;
export const DEFAULT_TIME_ZONE = 'America/Los_Angeles';

/** Names clinicians know these zones by; every other zone shows its own identifier. */
const FAMILIAR_ZONES: Record<string, string> = {
  'America/New_York': 'Eastern (EST/EDT)',
  'America/Chicago': 'Central (CST/CDT)',
  'America/Denver': 'Mountain (MST/MDT)',
  'America/Los_Angeles': 'Pacific (PST/PDT)',
  'America/Anchorage': 'Alaska (AKST/AKDT)',
  'Pacific/Honolulu': 'Hawaii (HST)',
  'America/Toronto': 'Eastern Canada (EST/EDT)',
  'America/Vancouver': 'Pacific Canada (PST/PDT)',
  UTC: 'UTC / GMT',
  'Europe/London': 'London (GMT/BST)',
  'Europe/Paris': 'Central Europe (CET/CEST)',
  'Australia/Sydney': 'Sydney (AEDT/AEST)',
  'Asia/Tokyo': 'Tokyo (JST)',
};

export interface ZoneOption {
  value: string;
  label: string;
}

/**
 * Every zone the runtime knows, the familiar ones first by their names, then the rest by
 * identifier; `zones` stands in for the runtime's list in tests.
 */
export function timeZoneOptions(zones: readonly string[] = Intl.supportedValuesOf('timeZone')): ZoneOption[] {
  const all = new Set([...zones, ...Object.keys(FAMILIAR_ZONES)]);
  const familiar: ZoneOption[] = [];
  const rest: ZoneOption[] = [];
  for (const value of all) {
    const known = FAMILIAR_ZONES[value];
    if (known) familiar.push({ value, label: known });
    else rest.push({ value, label: value.replaceAll('_', ' ') });
  }
  const byLabel = (a: ZoneOption, b: ZoneOption) => a.label.localeCompare(b.label);
  return [...familiar.sort(byLabel), ...rest.sort(byLabel)];
}

/** The zone to show as chosen: the saved one when the runtime knows it, else the default. */
export function chosenZone(saved: unknown, options: readonly ZoneOption[]): string {
  return typeof saved === 'string' && options.some((option) => option.value === saved) ? saved : DEFAULT_TIME_ZONE;
}

export type Checked<T> = { ok: true; body: T } | { ok: false; error: string };

export function checkProfile(firstName: string, lastName: string): Checked<{ first_name: string; last_name: string | null }> {
  const first = firstName.trim();
  if (!first) return { ok: false, error: 'First name is required.' };
  return { ok: true, body: { first_name: first, last_name: lastName.trim() || null } };
}

export interface PasswordFields {
  current: string;
  next: string;
  confirm: string;
}

/** Passwords are taken as typed: spaces count, nothing is trimmed. */
export function checkPassword({ current, next, confirm }: PasswordFields): Checked<{ current_password: string; new_password: string }> {
  if (current === '') return { ok: false, error: 'Enter your current password.' };
  if (next.length < MIN_PASSWORD_LENGTH) return { ok: false, error: 'New password must be at least 8 characters.' };
  if (next !== confirm) return { ok: false, error: 'New passwords do not match.' };
  return { ok: true, body: { current_password: current, new_password: next } };
}

/** Where new sessions, notes and invoices start; null is "no default". */
export interface SessionDefaults {
  default_session_duration: number | null;
  default_note_format: string | null;
  default_appointment_type: string | null;
  default_cpt_code: string | null;
}

export const DEFAULT_DURATIONS = [30, 45, 50, 53, 60, 75, 90] as const;
export const DEFAULT_NOTE_FORMATS: [string, string][] = [
  ['SOAP', 'SOAP'],
  ['DAP', 'DAP'],
  ['BIRP', 'BIRP'],
  ['GIRP', 'GIRP'],
  ['DMH_SIR', 'DMH SIR'],
  ['INTAKE', phrase('Intake / diagnostic')],
  ['PROGRESS', phrase('Progress note')],
];
export const DEFAULT_APPOINTMENT_TYPES: [string, string][] = [
  ['individual', phrase('Individual')],
  ['couple', phrase('Couple')],
  ['family', phrase('Family')],
  ['group', phrase('Group')],
];
export const DEFAULT_CPT_CODES: [string, string][] = [
  ['90791', phrase('90791 · Diagnostic evaluation')],
  ['90832', phrase('90832 · Psychotherapy, 30 min')],
  ['90834', phrase('90834 · Psychotherapy, 45 min')],
  ['90837', phrase('90837 · Psychotherapy, 60 min')],
  ['90846', phrase('90846 · Family, without client')],
  ['90847', phrase('90847 · Family, with client')],
  ['90853', phrase('90853 · Group psychotherapy')],
];

const oneOf = (value: unknown, allowed: readonly unknown[]) => (allowed.includes(value) ? value : null);

/**
 * The defaults as the form shows them, from the service's answer or the clinician record: a value
 * this version does not offer shows as "no default" rather than as a different choice.
 */
export function readDefaults(source: Record<string, unknown> | null | undefined): SessionDefaults {
  const minutes = Number(source?.default_session_duration);
  const code = source?.default_cpt_code;
  return {
    default_session_duration: oneOf(minutes, DEFAULT_DURATIONS) as number | null,
    default_note_format: oneOf(
      source?.default_note_format,
      DEFAULT_NOTE_FORMATS.map(([v]) => v),
    ) as string | null,
    default_appointment_type: oneOf(
      source?.default_appointment_type,
      DEFAULT_APPOINTMENT_TYPES.map(([v]) => v),
    ) as string | null,
    default_cpt_code: typeof code === 'string' && /^\d{4}[0-9A-Z]$/.test(code) ? code : null,
  };
}

export type SectionName =
  | 'Account'
  | 'Appearance'
  | 'Defaults'
  | 'Learning'
  | 'Practice'
  | 'Personalization'
  | 'Supervision'
  | 'Schedule & calendar'
  | 'Billing identity'
  | 'Nuvo'
  | 'Support';

/** The settings sections an account sees, in order: staff keep to their own account. */
export function sectionsFor(staff: boolean, credential: unknown): SectionName[] {
  if (staff) return ['Account', 'Appearance', 'Support'];
  if (credential === 'trainee') return ['Account', 'Defaults', 'Learning', 'Supervision', 'Schedule & calendar', 'Nuvo', 'Support'];
  if (credential === 'associate')
    return ['Account', 'Defaults', 'Practice', 'Personalization', 'Supervision', 'Schedule & calendar', 'Nuvo', 'Support'];
  return ['Account', 'Defaults', 'Practice', 'Personalization', 'Schedule & calendar', 'Billing identity', 'Nuvo', 'Support'];
}
