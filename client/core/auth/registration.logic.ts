export type CredentialType = 'trainee' | 'associate' | 'licensed';

export interface CredentialOption {
  value: CredentialType;
  label: string;
  subtitle: string;
  note: string;
}

export const CREDENTIAL_OPTIONS: readonly CredentialOption[] = [
  {
    value: 'trainee',
    label: 'Trainee / Intern',
    subtitle: 'MFT Trainee, ACSW Trainee, LPCC Intern',
    note: 'School email or enrollment proof',
  },
  { value: 'associate', label: 'Associate', subtitle: 'AMFT, ACSW, APCC, licensed associate', note: 'License number required' },
  { value: 'licensed', label: 'Licensed Therapist', subtitle: 'LMFT, LCSW, LPCC, fully licensed', note: 'License verification required' },
];

export const DEFAULT_CREDENTIAL: CredentialType = 'licensed';

export function isCredentialType(value: unknown): value is CredentialType {
  return value === 'trainee' || value === 'associate' || value === 'licensed';
}

export type DisciplineId = 'mft' | 'msw' | 'counseling' | 'psychology' | 'other';

export interface Discipline {
  id: DisciplineId;
  label: string;
  shortLabel: string;
  clientTerm: 'client' | 'patient';
  hoursLabel: string;
}

export const DISCIPLINES: readonly Discipline[] = [
  { id: 'mft', label: 'Marriage & Family Therapy', shortLabel: 'MFT', clientTerm: 'client', hoursLabel: 'BBS hours' },
  { id: 'msw', label: 'Social Work', shortLabel: 'MSW / LCSW', clientTerm: 'client', hoursLabel: 'BBS hours' },
  { id: 'counseling', label: 'Professional Counseling', shortLabel: 'LPCC / LPC', clientTerm: 'client', hoursLabel: 'BBS hours' },
  { id: 'psychology', label: 'Psychology', shortLabel: 'PsyD / PhD', clientTerm: 'patient', hoursLabel: 'Licensure hours' },
  { id: 'other', label: 'Other / not sure yet', shortLabel: 'Other', clientTerm: 'client', hoursLabel: 'Licensure hours' },
];

export const PRACTICE_STATES: readonly { code: string; name: string }[] = [
  { code: 'CA', name: 'California' },
  { code: 'NY', name: 'New York' },
  { code: 'TX', name: 'Texas' },
  { code: 'FL', name: 'Florida' },
  { code: 'WA', name: 'Washington' },
  { code: 'OR', name: 'Oregon' },
  { code: 'IL', name: 'Illinois' },
  { code: 'PA', name: 'Pennsylvania' },
  { code: 'MA', name: 'Massachusetts' },
  { code: 'AZ', name: 'Arizona' },
  { code: 'CO', name: 'Colorado' },
  { code: 'GA', name: 'Georgia' },
  { code: 'MI', name: 'Michigan' },
  { code: 'NC', name: 'North Carolina' },
  { code: 'OH', name: 'Ohio' },
];

export const DEFAULT_STATE = 'CA';

export interface Board {
  name: string;
  /** The board's public license lookup, when it has one we point to. */
  url: string | null;
}

const BOARDS: Record<string, Board> = {
  CA: { name: 'California Board of Behavioral Sciences', url: 'https://search.dca.ca.gov/' },
  NY: { name: 'New York State Office of the Professions', url: 'https://www.op.nysed.gov/verification-search' },
  TX: { name: 'Texas Behavioral Health Executive Council', url: 'https://bhec.texas.gov/verify-a-license/' },
  FL: {
    name: 'Florida Department of Health license verification',
    url: 'https://mqa-internet.doh.state.fl.us/MQASearchServices/HealthCareProviders',
  },
  WA: { name: 'Washington State Department of Health', url: 'https://fortress.wa.gov/doh/providercredentialsearch/' },
  OR: { name: 'Oregon mental health licensing board', url: null },
  IL: {
    name: 'Illinois Department of Financial and Professional Regulation',
    url: 'https://online-dfpr.micropact.com/lookup/licenselookup.aspx',
  },
  PA: { name: 'Pennsylvania Department of State licensing boards', url: 'https://www.pals.pa.gov/#/page/search' },
  MA: { name: 'Massachusetts Division of Occupational Licensure', url: 'https://www.mass.gov/how-to/check-a-professional-license' },
};

const CA_PSYCHOLOGY: Board = { name: 'California Board of Psychology', url: 'https://search.dca.ca.gov/' };

export function lookupBoard(state: string, discipline: string): Board {
  const code = state.trim().toUpperCase();
  if (code === 'CA' && discipline === 'psychology') return CA_PSYCHOLOGY;
  return BOARDS[code] ?? { name: `${code} licensing board`, url: null };
}

export interface RegistrationForm {
  firstName: string;
  lastName: string;
  email: string;
  password: string;
  confirmPassword: string;
  referralCode: string;
  credentialType: CredentialType;
  credentialNumber: string;
  schoolEmail: string;
  discipline: DisciplineId;
  practiceState: string;
  /** What the person typed over the looked-up board; empty keeps the looked-up one. */
  regulatoryBoard: string;
}

export function emptyRegistration(credentialType: CredentialType = DEFAULT_CREDENTIAL): RegistrationForm {
  return {
    firstName: '',
    lastName: '',
    email: '',
    password: '',
    confirmPassword: '',
    referralCode: '',
    credentialType,
    credentialNumber: '',
    schoolEmail: '',
    discipline: 'mft',
    practiceState: DEFAULT_STATE,
    regulatoryBoard: '',
  };
}

/** The first problem in the order the form reports them, or null. */
export function registrationProblem(form: RegistrationForm): string | null {
  if (!form.firstName.trim()) return 'First name is required.';
  if (!form.lastName.trim()) return 'Last name is required.';
  if (form.password !== form.confirmPassword) return 'Passwords do not match.';
  if (form.credentialType !== 'trainee' && !form.credentialNumber.trim()) {
    return 'License number is required for associate and licensed accounts.';
  }
  if (!form.practiceState.trim()) return 'Practice state is required for credential verification.';
  return null;
}

export function deviceTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'America/Los_Angeles';
  } catch {
    return 'America/Los_Angeles';
  }
}

/** The sign-up request: empty optional fields are left out. */
export function registrationBody(form: RegistrationForm, timeZone: string): Record<string, string> {
  const board = lookupBoard(form.practiceState || DEFAULT_STATE, form.discipline);
  const typedBoard = form.regulatoryBoard.trim();
  const keptLookup = typedBoard === '' || typedBoard === board.name;
  const body: Record<string, string | null> = {
    first_name: form.firstName.trim(),
    last_name: form.lastName.trim(),
    email: form.email.trim(),
    password: form.password,
    referral_code: form.referralCode.trim(),
    credential_type: form.credentialType,
    credential_number: form.credentialNumber.trim(),
    school_email: form.schoolEmail.trim(),
    discipline: form.discipline,
    practice_state: form.practiceState.trim() || DEFAULT_STATE,
    regulatory_board: keptLookup ? board.name : typedBoard,
    regulatory_board_url: keptLookup ? board.url : null,
    preferred_timezone: timeZone || 'America/Los_Angeles',
  };
  return Object.fromEntries(Object.entries(body).filter((entry): entry is [string, string] => !!entry[1]));
}
