import { phrase } from '../../core/i18n';

export const INTAKE_ADDONS = [
  'symptoms',
  'coping',
  'risk',
  'systems',
  'identity',
  'workSchool',
  'relationships',
  'family',
  'medical',
  'substance',
  'mse',
  'emergency',
  'youth',
  'trauma',
] as const;
export type IntakeAddon = (typeof INTAKE_ADDONS)[number];
export type IntakeLevel = 'quick' | 'standard' | 'comprehensive' | 'custom';

export const LEVEL_ADDONS: Record<Exclude<IntakeLevel, 'custom'>, readonly IntakeAddon[]> = {
  quick: [],
  standard: ['symptoms', 'risk', 'systems', 'mse'],
  // Youth questions are picked by hand for a young client; no depth brings them in.
  comprehensive: INTAKE_ADDONS.filter((addon) => addon !== 'youth'),
};

export const ADDON_LABELS: Record<IntakeAddon, string> = {
  symptoms: phrase('Symptoms'),
  coping: phrase('Coping'),
  risk: phrase('Risk'),
  systems: phrase('Systems'),
  identity: phrase('Identity'),
  workSchool: phrase('Work / school'),
  relationships: phrase('Relationships'),
  family: phrase('Family'),
  medical: phrase('Medical'),
  substance: phrase('Substance use'),
  mse: phrase('Mental status'),
  emergency: phrase('Emergency contact'),
  youth: phrase('Youth'),
  trauma: phrase('Trauma'),
};

export interface IntakeDepth {
  intakeLevel: IntakeLevel;
  intakeAddons: IntakeAddon[];
}

/** Choosing a named level sets its add-ons; "custom" keeps what was picked by hand. */
export function chooseLevel(current: IntakeDepth, level: IntakeLevel): IntakeDepth {
  if (level === 'custom') return { ...current, intakeLevel: 'custom' };
  return { intakeLevel: level, intakeAddons: [...LEVEL_ADDONS[level]] };
}

/** Any add-on toggled by hand makes the depth "custom", even if it happens to equal a level. */
export function toggleAddon(current: IntakeDepth, addon: IntakeAddon): IntakeDepth {
  const on = current.intakeAddons.includes(addon);
  const next = on ? current.intakeAddons.filter((a) => a !== addon) : [...current.intakeAddons, addon];
  return { intakeLevel: 'custom', intakeAddons: INTAKE_ADDONS.filter((a) => next.includes(a)) };
}

export type CaseType = 'individual' | 'couple' | 'family' | 'group';

const DEFAULT_MEMBERS: Record<CaseType, readonly string[]> = {
  individual: [],
  couple: ['Partner A', 'Partner B'],
  family: ['Parent / caregiver', 'Parent / stepparent', 'Child / adolescent'],
  group: [],
};

/** The speaker names a new case starts with; a clinician's own names are kept when switching. */
export function membersFor(caseType: CaseType, current: readonly string[] = []): string[] {
  const defaults = Object.values(DEFAULT_MEMBERS).flat();
  const ownNames = current.some((name) => name.trim() !== '' && !defaults.includes(name));
  return ownNames ? [...current] : [...DEFAULT_MEMBERS[caseType]];
}

/** Speaker separation is asked for whenever more than one client voice is expected. */
export const wantsDiarization = (caseType: CaseType) => caseType !== 'individual';

/** The mental-status domains, in the order a note lists them; the service reads the same keys. */
export const MSE_DOMAINS = [
  'appearance',
  'attitude',
  'behavior',
  'speech',
  'affect',
  'mood',
  'thoughtProcess',
  'thoughtContent',
  'orientation',
  'insight',
  'judgment',
] as const;
export type MseDomain = (typeof MSE_DOMAINS)[number];
