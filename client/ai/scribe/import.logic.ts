import { SPEAKERS, type MemberChart, type SpeakerMap } from '../../clinical/sessions';
import { phrase } from '../../core/i18n';
import { COPING_SKILLS, PROBLEM_TYPES, REASONS_FOR_THERAPY, RISK_FLAGS, SYMPTOMS, type WorkspaceForm } from './form';
import { INTAKE_ADDONS, membersFor, MSE_DOMAINS, type CaseType, type IntakeAddon, type MseDomain } from './intake.logic';

export { MSE_DOMAINS, type MseDomain };

/** The answer of an intake document import; every part may be missing. */
export interface IntakeImport {
  fileName?: string;
  extractedText?: string;
  fields?: Record<string, unknown>;
  draftSections?: Record<string, unknown>;
}

export const GENDERS = ['female', 'male', 'nonbinary', 'transgender'] as const;
export const AGE_RANGES = ['child (under 12)', 'adolescent (12-17)', 'young adult (18-25)', 'adult (26-59)', 'older adult (60+)'] as const;
export const REFERRAL_SOURCES = [
  'self-referred',
  'physician / psychiatrist',
  'previous therapist',
  'school / educational',
  'court / legal',
  'EAP',
  'family member',
  'other',
] as const;
export const LIVING_SITUATIONS = [
  'alone',
  'with partner / spouse',
  'with family of origin',
  'with children',
  'with roommates',
  'transitional / unstable housing',
  'other',
] as const;

// Labels for the stored choice values above; the values themselves are what the chart keeps.
export const CHOICE_LABELS: Record<string, string> = {
  female: phrase('Female'),
  male: phrase('Male'),
  nonbinary: phrase('Nonbinary'),
  transgender: phrase('Transgender'),
  'child (under 12)': phrase('Child (under 12)'),
  'adolescent (12-17)': phrase('Adolescent (12-17)'),
  'young adult (18-25)': phrase('Young adult (18-25)'),
  'adult (26-59)': phrase('Adult (26-59)'),
  'older adult (60+)': phrase('Older adult (60+)'),
  'self-referred': phrase('Self-referred'),
  'physician / psychiatrist': phrase('Physician / psychiatrist'),
  'previous therapist': phrase('Previous therapist'),
  'school / educational': phrase('School / educational'),
  'court / legal': phrase('Court / legal'),
  EAP: phrase('EAP'),
  'family member': phrase('Family member'),
  other: phrase('Other'),
  alone: phrase('Alone'),
  'with partner / spouse': phrase('With partner / spouse'),
  'with family of origin': phrase('With family of origin'),
  'with children': phrase('With children'),
  'with roommates': phrase('With roommates'),
  'transitional / unstable housing': phrase('Transitional / unstable housing'),
};

// Stored values are these English words (the service reads them); only their labels are translated.
export const MSE_CHOICES: Record<MseDomain, readonly string[]> = {
  appearance: [phrase('Well groomed'), phrase('Casually dressed'), phrase('Disheveled')],
  attitude: [phrase('Cooperative'), phrase('Guarded'), phrase('Hostile'), phrase('Withdrawn')],
  behavior: [phrase('Calm'), phrase('Restless'), phrase('Agitated'), phrase('Psychomotor slowing')],
  speech: [phrase('Normal rate and volume'), phrase('Pressured'), phrase('Slowed'), phrase('Soft')],
  affect: [phrase('Full range'), phrase('Constricted'), phrase('Flat'), phrase('Labile'), phrase('Tearful'), phrase('Anxious')],
  mood: [phrase('Euthymic'), phrase('Depressed'), phrase('Anxious'), phrase('Irritable'), phrase('Elevated')],
  thoughtProcess: [phrase('Linear and goal-directed'), phrase('Circumstantial'), phrase('Tangential'), phrase('Disorganized')],
  thoughtContent: [phrase('Unremarkable'), phrase('Preoccupied'), phrase('Obsessions'), phrase('Delusions')],
  orientation: [phrase('Oriented x4'), phrase('Partially oriented'), phrase('Disoriented')],
  insight: [phrase('Good'), phrase('Fair'), phrase('Poor')],
  judgment: [phrase('Good'), phrase('Fair'), phrase('Poor')],
};

export const MSE_LABELS: Record<MseDomain, string> = {
  appearance: phrase('Appearance'),
  attitude: phrase('Attitude'),
  behavior: phrase('Behavior'),
  speech: phrase('Speech'),
  affect: phrase('Affect'),
  mood: phrase('Mood'),
  thoughtProcess: phrase('Thought process'),
  thoughtContent: phrase('Thought content'),
  orientation: phrase('Orientation'),
  insight: phrase('Insight'),
  judgment: phrase('Judgment'),
};

const str = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const lower = (value: unknown) => str(value).toLowerCase();

export function normaliseGender(value: unknown): string {
  const v = lower(value);
  return (GENDERS as readonly string[]).includes(v) ? v : '';
}

export function normaliseCaseType(value: unknown): CaseType | '' {
  const v = lower(value);
  return ['individual', 'couple', 'family', 'group'].includes(v) ? (v as CaseType) : '';
}

/** The age bucket holding every age the text names, e.g. "30-39" or "65+"; none when it straddles two. */
function ageBucket(text: string): string {
  const numbers = [...text.matchAll(/\d{1,3}/g)].map((m) => Number(m[0]));
  if (!numbers.length) return '';
  const low = numbers[0]!;
  const high = /\+|and (?:over|older)/.test(text) ? 200 : (numbers[1] ?? low);
  if (high < 12) return 'child (under 12)';
  if (low >= 12 && high <= 17) return 'adolescent (12-17)';
  if (low >= 18 && high <= 25) return 'young adult (18-25)';
  if (low >= 26 && high <= 59) return 'adult (26-59)';
  if (low >= 60) return 'older adult (60+)';
  return '';
}

export function normaliseAgeRange(value: unknown): string {
  const v = lower(value).replace(/[–—]/g, '-');
  if (!v) return '';
  if (/under 12|\bchild/.test(v)) return 'child (under 12)';
  if (/adolescent|\bteen/.test(v)) return 'adolescent (12-17)';
  if (/young adult/.test(v)) return 'young adult (18-25)';
  if (/older|60\+|60 and over/.test(v)) return 'older adult (60+)';
  return ageBucket(v) || (/\badult\b/.test(v) ? 'adult (26-59)' : '');
}

const REFERRAL_WORDS: [RegExp, string][] = [
  [/\bself\b|self-referr|walk-in/, 'self-referred'],
  [/physician|psychiatri|doctor|\bdr\b|\bpcp\b|primary care|pediatrician|\bmd\b/, 'physician / psychiatrist'],
  // A school counsellor refers as the school, whatever the job title says.
  [/school|teacher|college|university|campus|education/, 'school / educational'],
  [/therapist|counsell?or|previous provider|psychologist/, 'previous therapist'],
  [/court|legal|probation|parole|attorney|judge/, 'court / legal'],
  [/\beap\b|employee assistance/, 'EAP'],
  [/family|mother|father|parent|spouse|partner|wife|husband|sister|brother|daughter|son\b/, 'family member'],
  [/\bother\b/, 'other'],
];

const LIVING_WORDS: [RegExp, string][] = [
  [/\balone\b|by (?:him|her|them)sel/, 'alone'],
  [/partner|spouse|husband|wife|boyfriend|girlfriend|fianc/, 'with partner / spouse'],
  [/parent|mother|father|\bmom\b|\bdad\b|family of origin|grandparent|sibling|brother|sister/, 'with family of origin'],
  [/child|kids|\bsons?\b|daughter/, 'with children'],
  [/roommate|housemate|flatmate/, 'with roommates'],
  [/shelter|homeless|transitional|unstable|couch|motel/, 'transitional / unstable housing'],
  [/\bother\b/, 'other'],
];

const byWords = (table: [RegExp, string][], value: unknown) => {
  const v = lower(value);
  return v ? (table.find(([pattern]) => pattern.test(v))?.[1] ?? '') : '';
};
export const normaliseReferral = (value: unknown) => byWords(REFERRAL_WORDS, value);
export const normaliseLiving = (value: unknown) => byWords(LIVING_WORDS, value);

/** The form fields an import can fill. */
export type ImportKey =
  | 'newClientFirstName'
  | 'newClientLastName'
  | 'newClientPhone'
  | 'newClientEmail'
  | 'newClientGender'
  | 'caseType'
  | 'ageRange'
  | 'referralSource'
  | 'livingSituation'
  | 'presentingProblem'
  | 'treatmentGoal'
  | 'historyContext'
  | 'riskSafety'
  | 'strengths'
  | 'reasonForTherapy'
  | 'symptomChecklist'
  | 'problemTypes'
  | 'copingSkills'
  | 'riskFlags'
  | `mse.${MseDomain}`;

export const IMPORT_LABELS: Record<string, string> = {
  newClientFirstName: phrase('First name'),
  newClientLastName: phrase('Last name'),
  newClientPhone: phrase('Phone'),
  newClientEmail: phrase('Email'),
  newClientGender: phrase('Gender'),
  caseType: phrase('Case type'),
  ageRange: phrase('Age range'),
  referralSource: phrase('Referral source'),
  livingSituation: phrase('Living situation'),
  presentingProblem: phrase('Presenting problem'),
  treatmentGoal: phrase('Treatment goal'),
  historyContext: phrase('History & Context'),
  riskSafety: phrase('Risk notes'),
  strengths: phrase('Strengths & Goals'),
  reasonForTherapy: phrase('Reason for therapy'),
  symptomChecklist: phrase('Symptoms'),
  problemTypes: phrase('Problem types'),
  copingSkills: phrase('Coping skills'),
  riskFlags: phrase('Risk & Safety'),
  ...Object.fromEntries(MSE_DOMAINS.map((domain) => [`mse.${domain}`, MSE_LABELS[domain]])),
};

export type ImportValue = string | string[];

export interface ImportPlan {
  /** Normalised values the document gives, by form field. */
  values: Partial<Record<ImportKey, ImportValue>>;
  /** Values the document gave that match none of the form's choices, kept for the clinician to see. */
  unmatched: { key: ImportKey; value: string }[];
}

/**
 * The document's fields as workspace values, each by the import rules: names, phone and e-mail
 * as given; choices only when the text names one; the display name is never applied.
 */
export function importValues(answer: IntakeImport): ImportPlan {
  const fields = answer.fields ?? {};
  const sections = answer.draftSections ?? {};
  const values: ImportPlan['values'] = {};
  const unmatched: ImportPlan['unmatched'] = [];
  const text = (key: ImportKey, ...candidates: unknown[]) => {
    const value = candidates.map(str).find(Boolean);
    if (value) values[key] = value;
  };
  const choice = (key: ImportKey, raw: unknown, normalise: (value: unknown) => string) => {
    const value = normalise(raw);
    if (value) values[key] = value;
    else if (str(raw)) unmatched.push({ key, value: str(raw) });
  };
  text('newClientFirstName', fields.firstName);
  text('newClientLastName', fields.lastName);
  text('newClientPhone', fields.phone);
  text('newClientEmail', fields.email);
  choice('newClientGender', fields.gender, normaliseGender);
  choice('caseType', fields.caseType, normaliseCaseType);
  choice('ageRange', fields.ageRange, normaliseAgeRange);
  choice('referralSource', fields.referralSource, normaliseReferral);
  choice('livingSituation', fields.livingSituation, normaliseLiving);
  text('presentingProblem', fields.presentingProblem, sections.presentingConcerns);
  text('treatmentGoal', fields.treatmentGoal);
  text('historyContext', sections.historyContext);
  text('riskSafety', fields.riskScreening, sections.riskAndSafety);
  text('strengths', fields.strengthsProtectiveFactors);
  const listOf = (raw: unknown, allowed: readonly string[]) => (Array.isArray(raw) ? allowed.filter((item) => raw.includes(item)) : []);
  const checklists: [ImportKey & keyof WorkspaceForm, readonly string[]][] = [
    ['reasonForTherapy', REASONS_FOR_THERAPY],
    ['symptomChecklist', SYMPTOMS],
    ['problemTypes', PROBLEM_TYPES],
    ['copingSkills', COPING_SKILLS],
    ['riskFlags', RISK_FLAGS],
  ];
  for (const [key, allowed] of checklists) {
    const ticked = listOf(fields[key], allowed);
    if (ticked.length) values[key] = ticked;
  }
  const mse = fields.mseStructured && typeof fields.mseStructured === 'object' ? (fields.mseStructured as Record<string, unknown>) : {};
  for (const domain of MSE_DOMAINS) {
    const value = str(mse[domain]);
    if (value && MSE_CHOICES[domain].includes(value)) values[`mse.${domain}`] = value;
  }
  return { values, unmatched };
}

const current = (form: WorkspaceForm, key: ImportKey): ImportValue =>
  key.startsWith('mse.') ? (form.mseStructured[key.slice(4) as MseDomain] ?? '') : (form[key as keyof WorkspaceForm] as ImportValue);

const isEmpty = (value: ImportValue) => (Array.isArray(value) ? value.length === 0 : value.trim() === '');
const same = (a: ImportValue, b: ImportValue) =>
  Array.isArray(a) && Array.isArray(b) ? a.length === b.length && a.every((item) => b.includes(item)) : a === b;

/**
 * Which imported values go into empty fields and which meet something already there. A case type
 * counts as set only when it is not the default, since nobody typed "individual".
 */
export function sortImport(form: WorkspaceForm, values: ImportPlan['values']): { fill: ImportKey[]; conflicts: ImportKey[] } {
  const fill: ImportKey[] = [];
  const conflicts: ImportKey[] = [];
  for (const [key, value] of Object.entries(values) as [ImportKey, ImportValue][]) {
    const now = current(form, key);
    if (same(now, value)) continue;
    if (isEmpty(now) || (key === 'caseType' && now === 'individual')) fill.push(key);
    else conflicts.push(key);
  }
  return { fill, conflicts };
}

/** The form with the chosen keys set to their imported values; everything else as it was. */
export function applyImport(form: WorkspaceForm, values: ImportPlan['values'], keys: readonly ImportKey[]): WorkspaceForm {
  const next: WorkspaceForm = { ...form, mseStructured: { ...form.mseStructured } };
  for (const key of keys) {
    const value = values[key];
    if (value === undefined) continue;
    if (key.startsWith('mse.')) next.mseStructured[key.slice(4) as MseDomain] = value as string;
    else (next as unknown as Record<string, ImportValue>)[key] = value;
    if (key === 'caseType') next.members = membersFor(value as CaseType, form.members);
  }
  // What was imported is sent with the draft, so its section must be on screen to be reviewed.
  const shownBy: [(key: ImportKey) => boolean, IntakeAddon][] = [
    [(key) => key === 'symptomChecklist', 'symptoms'],
    [(key) => key === 'copingSkills', 'coping'],
    [(key) => key === 'riskFlags', 'risk'],
    [(key) => key.startsWith('mse.'), 'mse'],
  ];
  const needed = shownBy.filter(([test, addon]) => keys.some(test) && !next.intakeAddons.includes(addon)).map(([, addon]) => addon);
  if (needed.length) {
    next.intakeAddons = INTAKE_ADDONS.filter((addon) => next.intakeAddons.includes(addon) || needed.includes(addon));
    next.intakeLevel = 'custom';
  }
  return next;
}

// --- speaker separation ----------------------------------------------------------------------

export interface SpeakerTurn {
  speaker: string;
  text: string;
}

/** A list of speaker turns, or null when the value is not one (as in a draft saved before separation). */
export function readTurns(value: unknown): SpeakerTurn[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  const turns = value.filter(
    (turn): turn is SpeakerTurn => Boolean(turn) && typeof turn.speaker === 'string' && typeof turn.text === 'string',
  );
  return turns.length === value.length ? turns : null;
}

/**
 * The turns of an audio import whose voices were separated. A fallback, or an answer claiming
 * separation without turns, gives null: the plain transcript is then all there is.
 */
export function separatedTurns(
  diarization: { enabled?: boolean; fallback?: boolean; segments?: unknown } | undefined,
): SpeakerTurn[] | null {
  if (!diarization?.enabled || diarization.fallback) return null;
  return readTurns(diarization.segments);
}

/** The transcript as one line per turn, so the labels can be read and relabelled. */
export const speakerTranscript = (turns: readonly SpeakerTurn[]): string => turns.map((t) => `${t.speaker}: ${t.text}`).join('\n');

/**
 * Renames one speaker in the transcript as it now stands: the clinician may have corrected the
 * words since the import, and rebuilding the text from the imported turns would throw that away.
 */
export function relabelTranscript(text: string, from: string, to: string): string {
  const label = `${from}: `;
  return text
    .split('\n')
    .map((line) => (line.startsWith(label) ? `${to}: ${line.slice(label.length)}` : line))
    .join('\n');
}

/** Whether the answer asked for separation and did not get it, which the clinician is told. */
export const separationMissed = (diarization: { enabled?: boolean; fallback?: boolean } | undefined, turns: SpeakerTurn[] | null) =>
  turns === null && Boolean(diarization?.enabled || diarization?.fallback);

/** The chart member the clinician named for each speaker label; they follow the label through renames. */
export type SpeakerPicks = Record<string, number>;

/** Saved picks as far as they are label-to-chart pairs; anything else is dropped. */
export function readPicks(value: unknown): SpeakerPicks {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter((pair): pair is [string, number] => Number.isSafeInteger(pair[1]) && (pair[1] as number) > 0),
  );
}

/**
 * Renames a speaker: every turn of it, and the chart member picked for it. A blank name or the
 * same name changes nothing, so a cleared box never leaves lines without a speaker.
 */
export function relabelSpeaker(
  turns: readonly SpeakerTurn[],
  picks: SpeakerPicks,
  from: string,
  to: string,
): { turns: SpeakerTurn[]; picks: SpeakerPicks } | null {
  const name = to.trim();
  if (!name || name === from) return null;
  const next = { ...picks };
  const picked = next[from];
  delete next[from];
  // Two speakers renamed into one keep the member already named for the surviving label.
  if (picked !== undefined && next[name] === undefined) next[name] = picked;
  return { turns: turns.map((turn) => (turn.speaker === from ? { ...turn, speaker: name } : turn)), picks: next };
}

/** The distinct speakers of a separated transcript in the order they first speak. */
export const speakerLabels = (turns: readonly SpeakerTurn[]): string[] => [...new Set(turns.map((turn) => turn.speaker))];

/**
 * What the note saves of who spoke: each distinct speaker, in the order they first speak, takes
 * the next of the four speaker slots with the name the clinician gave it and the chart member
 * picked for it (provisional until confirmed on the note); a member who spoke was present.
 * Speakers past the fourth have no slot. Null when the voices were not separated.
 */
export function speakerMapOf(
  turns: readonly SpeakerTurn[] | null,
  picks: SpeakerPicks,
  members: readonly MemberChart[],
): { speaker_map: SpeakerMap; present_member_ids?: number[] } | null {
  if (!turns?.length) return null;
  const map: SpeakerMap = {};
  const present: number[] = [];
  speakerLabels(turns)
    .slice(0, SPEAKERS.length)
    .forEach((label, index) => {
      const member = members.find((m) => m.id === picks[label]);
      map[SPEAKERS[index]!] = { patient_id: member?.id ?? null, label, confirmed: false };
      if (member && !present.includes(member.id)) present.push(member.id);
    });
  return present.length ? { speaker_map: map, present_member_ids: present } : { speaker_map: map };
}
