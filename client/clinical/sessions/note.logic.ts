import { DateTime } from 'luxon';
import { phrase } from '../../core/i18n';
import type { SpeakerMap } from './careUnit.logic';
import { PRIVATE_REFLECTION_WARNING } from './trainee.logic';
import type { SessionRecord } from './types';

/** The note formats the editor writes, in the order the switcher shows them. */
export const FORMATS = ['SOAP', 'BIRP', 'DAP', 'GIRP', 'DMH_SIR'] as const;
export type NoteFormat = (typeof FORMATS)[number];
export const PHONE_FORMATS: readonly NoteFormat[] = ['SOAP', 'DAP', 'BIRP'];

/** The formats a surface offers for a note: its own, plus the note's format when it is not one of them. */
export function formatsOffered(surface: readonly NoteFormat[], own: NoteFormat | null): readonly NoteFormat[] {
  return own && !surface.includes(own) ? [...surface, own] : surface;
}
export const DURATIONS = [30, 45, 50, 53, 60, 75, 90] as const;

export interface SectionDef {
  key: string;
  label: string;
  placeholder: string;
  /** The phone editor's shorter hint. */
  short: string;
}

const sec = (key: string, label: string, placeholder: string, short: string): SectionDef => ({ key, label, placeholder, short });

// Sections several formats share; BIRP keeps its intervention and response under the SOAP keys.
const assessment = sec(
  'assessment',
  phrase('A, Assessment'),
  phrase('Your clinical impression: progress toward goals, risk, diagnosis and what changed since last session.'),
  phrase('Your clinical impression and risk.'),
);
const plan = sec(
  'plan',
  phrase('P, Plan'),
  phrase('Next steps: homework, interventions planned, referrals, next session date and frequency.'),
  phrase('Next steps and next session.'),
);
const intervention = (key: string) =>
  sec(
    key,
    phrase('I, Intervention'),
    phrase('What you did: techniques, modalities, psychoeducation, skills practised.'),
    phrase('What you did in session.'),
  );
const response = (key: string) =>
  sec(
    key,
    phrase('R, Response'),
    phrase('How the client responded to the interventions, in session and in their own words.'),
    phrase('How the client responded.'),
  );

export const SECTIONS: Record<NoteFormat, readonly SectionDef[]> = {
  SOAP: [
    sec(
      'subjective',
      phrase('S, Subjective'),
      phrase(
        "Client's self-report: What did the client say? How did they describe their week, symptoms, mood? Direct quotes when relevant.",
      ),
      phrase('What the client reported, in their words.'),
    ),
    sec(
      'objective',
      phrase('O, Objective'),
      phrase('Your observations: appearance, affect, behaviour, speech, engagement, and any measures given (scores with dates).'),
      phrase('What you observed; scores given.'),
    ),
    assessment,
    plan,
  ],
  BIRP: [
    sec(
      'subjective',
      phrase('B, Behavior'),
      phrase("The client's presentation and what they reported: behaviours, symptoms, statements."),
      phrase('Presentation and behaviours.'),
    ),
    intervention('objective'),
    response('assessment'),
    plan,
  ],
  DAP: [
    sec(
      'subjective',
      phrase('D, Data'),
      phrase('What was said and observed: self-report, observations, measures with scores.'),
      phrase('What was said and observed.'),
    ),
    assessment,
    plan,
  ],
  GIRP: [
    sec('goals', phrase('G, Goals'), phrase('The treatment-plan goals this session addressed.'), phrase('Goals addressed.')),
    intervention('intervention'),
    response('response'),
    plan,
  ],
  DMH_SIR: [
    sec(
      'situation',
      phrase('S, Situation / Presentation'),
      phrase('Why the client came in today and how they presented: events, symptoms, mood, functioning.'),
      phrase('Situation and presentation.'),
    ),
    sec(
      'interventions',
      phrase('I, Interventions Used'),
      phrase('Interventions used and their purpose, tied to the treatment plan.'),
      phrase('Interventions used.'),
    ),
    sec(
      'response',
      phrase('R, Client Response'),
      phrase("The client's response to the interventions and progress toward goals."),
      phrase('Client response.'),
    ),
    sec(
      'risk_safety',
      phrase('Risk / Safety Update'),
      phrase(
        'SI/HI/self-harm/substance/DV/abuse updates, protective factors, safety plan changes, crisis resources, and rationale if no acute risk was indicated.',
      ),
      phrase('Risk and safety update.'),
    ),
    sec(
      'functioning_medical_necessity',
      phrase('Functioning / Medical Necessity'),
      phrase('How symptoms affect work, school, relationships or self-care, and why continued treatment is needed.'),
      phrase('Functioning and medical necessity.'),
    ),
    sec(
      'plan_homework',
      phrase('Plan / Homework / Next Steps'),
      phrase('Homework, next session, referrals and coordination of care.'),
      phrase('Plan and homework.'),
    ),
  ],
};

export const formatLabel = (format: string) => (format === 'DMH_SIR' ? 'DMH SIR' : format);
export const isNoteFormat = (value: unknown): value is NoteFormat =>
  typeof value === 'string' && (FORMATS as readonly string[]).includes(value);

export type Sections = Record<string, string>;
export type AllNotes = Record<NoteFormat, Sections>;

export function emptySections(format: NoteFormat): Sections {
  return Object.fromEntries(SECTIONS[format].map((section) => [section.key, '']));
}

export function emptyNotes(): AllNotes {
  return Object.fromEntries(FORMATS.map((format) => [format, emptySections(format)])) as AllNotes;
}

const str = (value: unknown): string => (typeof value === 'string' ? value : '');
/** Whether a format's sections hold any text. */
export const hasText = (sections: Sections | undefined) => Boolean(sections && Object.values(sections).some((v) => str(v).trim()));

/** Every spelling a key may come in: as is, capitalised, by its letter in either case. */
function spellings(key: string, letter?: string): string[] {
  const out = [key, key.charAt(0).toUpperCase() + key.slice(1)];
  if (letter) out.push(letter.toUpperCase(), letter.toLowerCase());
  return out;
}

/** For each section key, the source keys read in order (first present wins). */
const ALIASES: Record<NoteFormat, Record<string, string[]>> = {
  SOAP: {
    subjective: spellings('subjective', 's'),
    objective: spellings('objective', 'o'),
    assessment: spellings('assessment', 'a'),
    plan: spellings('plan', 'p'),
  },
  BIRP: {
    subjective: [...spellings('subjective'), ...spellings('behavior', 'b')],
    objective: [...spellings('objective'), ...spellings('intervention', 'i')],
    assessment: [...spellings('assessment'), ...spellings('response', 'r')],
    plan: spellings('plan', 'p'),
  },
  DAP: {
    subjective: [...spellings('subjective'), ...spellings('data', 'd')],
    assessment: spellings('assessment', 'a'),
    plan: spellings('plan', 'p'),
  },
  GIRP: {
    goals: [...spellings('goals', 'g'), ...spellings('subjective')],
    intervention: [...spellings('intervention', 'i'), ...spellings('objective')],
    response: [...spellings('response', 'r'), ...spellings('assessment')],
    plan: spellings('plan', 'p'),
  },
  DMH_SIR: {
    situation: [...spellings('situation'), ...spellings('subjective')],
    interventions: [...spellings('interventions'), ...spellings('intervention'), ...spellings('objective')],
    response: [...spellings('response'), ...spellings('assessment')],
    risk_safety: ['risk_safety', 'riskSafety'],
    functioning_medical_necessity: ['functioning_medical_necessity', 'functioningMedicalNecessity'],
    plan_homework: ['plan_homework', 'planHomework', 'plan', 'Plan'],
  },
};

/** Sections from AI answers or older records, under whichever key spelling they came. */
export function normaliseSections(format: NoteFormat, source: unknown): Sections {
  const input = source && typeof source === 'object' && !Array.isArray(source) ? (source as Record<string, unknown>) : {};
  const out = emptySections(format);
  for (const [key, aliases] of Object.entries(ALIASES[format])) {
    const found = aliases.find((alias) => typeof input[alias] === 'string');
    if (found) out[key] = str(input[found]);
  }
  return out;
}

/** A format's sections inside a notes object: under its name, lower case, or lower case without "_". */
export function lookupFormat(notes: Record<string, unknown>, format: NoteFormat): unknown {
  const lower = format.toLowerCase();
  return notes[format] ?? notes[lower] ?? notes[lower.replace('_', '')];
}

export interface Flat {
  subjective: string;
  objective: string;
  assessment: string;
  plan: string;
}

export function flatColumns(format: NoteFormat, sections: Sections): Flat {
  const get = (key: string) => str(sections[key]);
  switch (format) {
    case 'GIRP':
      return { subjective: get('goals'), objective: get('intervention'), assessment: get('response'), plan: get('plan') };
    case 'DMH_SIR':
      return {
        subjective: get('situation'),
        objective: get('interventions'),
        assessment: [
          ['Client Response', get('response')],
          ['Risk/Safety', get('risk_safety')],
          ['Functioning/Medical Necessity', get('functioning_medical_necessity')],
        ]
          .filter(([, text]) => text!.trim())
          .map(([label, text]) => `${label}: ${text}`)
          .join('\n\n'),
        plan: get('plan_homework'),
      };
    case 'DAP':
      return { subjective: get('subjective'), objective: '', assessment: get('assessment'), plan: get('plan') };
    default:
      return { subjective: get('subjective'), objective: get('objective'), assessment: get('assessment'), plan: get('plan') };
  }
}

/** The flat columns read into one format (older notes, intakes). DAP takes no "objective". */
export function fromFlat(format: NoteFormat, record: Partial<Flat> | Record<string, unknown>): Sections {
  const r = record as Record<string, unknown>;
  return normaliseSections(format, {
    subjective: str(r.subjective),
    objective: format === 'DAP' ? undefined : str(r.objective),
    assessment: str(r.assessment),
    plan: str(r.plan),
  });
}

/**
 * One format's text laid into another by the four stored columns, so switching format carries the
 * note along rather than leaving it behind. DAP has no "objective": what was observed joins the
 * data, where DAP keeps it.
 */
export function carryOver(from: NoteFormat, to: NoteFormat, sections: Sections): Sections {
  const flat = flatColumns(from, sections);
  if (to === 'DAP' && flat.objective.trim()) {
    flat.subjective = [flat.subjective, flat.objective].filter((text) => text.trim()).join('\n\n');
  }
  return fromFlat(to, flat);
}

/** Section labels without their letter, for the plain-text rendering. */
const plainLabel = (label: string) => label.replace(/^[A-Z], /, '');

export function fullNote(format: NoteFormat, sections: Sections, label: (text: string) => string = (t) => t): string | null {
  const blocks = SECTIONS[format]
    .filter((section) => str(sections[section.key]).trim())
    .map((section) => `${label(plainLabel(section.label))}\n${str(sections[section.key]).trim()}`);
  return blocks.length ? blocks.join('\n\n') : null;
}

export function parseNotesJson(text: unknown): Record<string, unknown> | null {
  if (typeof text !== 'string' || !text.trim()) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export interface OpenedNote {
  notes: AllNotes;
  activeFormat: NoteFormat;
  intake: boolean;
  workspace: Record<string, unknown>;
}

/** The editor's sections when an existing session opens. */
export function openRecord(record: SessionRecord): OpenedNote {
  const notes = emptyNotes();
  const noteFormat = str(record.note_format).toUpperCase();
  const parsed = parseNotesJson(record.notes_json);
  const workspace =
    parsed && typeof parsed.WORKSPACE === 'object' && parsed.WORKSPACE ? { ...(parsed.WORKSPACE as Record<string, unknown>) } : {};
  if (noteFormat === 'INTAKE') {
    const generated = str(workspace.generatedNoteFormat).toUpperCase() || str(record.generated_note_format).toUpperCase();
    const format: NoteFormat = isNoteFormat(generated) ? generated : 'SOAP';
    notes[format] = fromFlat(format, record);
    return { notes, activeFormat: format, intake: true, workspace };
  }
  const own: NoteFormat = isNoteFormat(noteFormat) ? noteFormat : 'SOAP';
  if (!parsed) {
    notes[own] = fromFlat(own, record);
    return { notes, activeFormat: own, intake: false, workspace };
  }
  for (const format of FORMATS) notes[format] = normaliseSections(format, lookupFormat(parsed, format));
  if (!hasText(notes[own]) && ['subjective', 'objective', 'assessment', 'plan'].some((k) => str(record[k]).trim())) {
    notes[own] = fromFlat(own, record);
  }
  const activeFormat = hasText(notes[own]) ? own : (FORMATS.find((format) => hasText(notes[format])) ?? own);
  return { notes, activeFormat, intake: false, workspace };
}

export interface NoteMeta {
  session_date: string;
  icd10_codes: string;
  cpt_code: string;
  duration_minutes: number;
  present_member_ids: number[];
  speaker_map: SpeakerMap;
  relational_modality: string;
}

export interface PayloadInput {
  notes: AllNotes;
  activeFormat: NoteFormat;
  intake: boolean;
  workspace: Record<string, unknown>;
  meta: NoteMeta;
  aiFeedback?: string | null;
  treatmentPlan?: string | null;
  relational: boolean;
  sign?: string | null;
  /** A trainee's copy checklist (already turned into record fields) and private reflection. */
  trainee?: { fields: Record<string, unknown>; reflection: string } | null;
}

/** The save payload: every format in notes_json (unknown workspace keys kept), the active one flat. */
export function buildPayload(input: PayloadInput): Record<string, unknown> {
  const sections = input.notes[input.activeFormat];
  const workspace: Record<string, unknown> = { ...input.workspace };
  if (input.intake) workspace.generatedNoteFormat = input.activeFormat;
  if (input.relational) {
    workspace.presentMemberIds = input.meta.present_member_ids;
    workspace.speakerMap = input.meta.speaker_map;
    workspace.relationalModality = input.meta.relational_modality;
  }
  if (input.trainee) {
    workspace.privateReflection = input.trainee.reflection;
    workspace.privateReflectionWarning = PRIVATE_REFLECTION_WARNING;
  }
  const payload: Record<string, unknown> = {
    session_date: input.meta.session_date,
    icd10_codes: input.meta.icd10_codes,
    duration_minutes: input.meta.duration_minutes,
    cpt_code: input.meta.cpt_code,
    note_format: input.intake ? 'INTAKE' : input.activeFormat,
    ...flatColumns(input.activeFormat, sections),
    notes_json: JSON.stringify({ ...input.notes, WORKSPACE: workspace }),
    full_note: fullNote(input.activeFormat, sections),
  };
  if (input.aiFeedback !== undefined) payload.ai_feedback = input.aiFeedback;
  if (input.treatmentPlan !== undefined) payload.treatment_plan = input.treatmentPlan;
  if (input.relational) {
    payload.present_member_ids = input.meta.present_member_ids;
    payload.speaker_map = input.meta.speaker_map;
    payload.relational_modality = input.meta.relational_modality;
  }
  if (input.trainee) Object.assign(payload, input.trainee.fields, { supervision_question: input.trainee.reflection });
  if (input.sign) payload.signed_at = input.sign;
  return payload;
}

export const CPT_LABELS: Record<string, string> = {
  '90791': phrase('Psychiatric diagnostic evaluation'),
  '90853': phrase('Group psychotherapy'),
  '90847': phrase('Family/couple therapy with patient'),
  '90832': phrase('30 min individual psychotherapy'),
  '90834': phrase('45 min individual psychotherapy'),
  '90837': phrase('60 min individual psychotherapy'),
};

/** The suggested service code: intake, then the kind of client, then the minutes. */
export function suggestCpt(input: { intake: boolean; caseType: string; duration: unknown }): string {
  if (input.intake) return '90791';
  const kind = input.caseType.toLowerCase();
  if (kind === 'group') return '90853';
  if (kind === 'couple' || kind === 'family') return '90847';
  const minutes = typeof input.duration === 'number' ? input.duration : Number(String(input.duration ?? '').trim() || 'x');
  const m = Number.isFinite(minutes) ? minutes : 0;
  if (m < 38) return '90832';
  if (m < 53) return '90834';
  return '90837';
}

/** Appends a code to a codes field unless it is there already; codes are re-joined with ", ". */
export function addCode(field: string, code: string): string {
  const codes = field.split(/[\s,]+/).filter(Boolean);
  if (!codes.some((c) => c.toUpperCase() === code.toUpperCase())) codes.push(code);
  return codes.join(', ');
}

export type LockState = 'editable' | 'pending' | 'signed' | 'cosigned' | 'returned';

export function lockState(record: Pick<SessionRecord, 'signed_at' | 'cosign_status'> | null): LockState {
  if (!record) return 'editable';
  if (record.cosign_status === 'pending') return 'pending';
  if (record.cosign_status === 'cosigned') return 'cosigned';
  if (record.signed_at) return 'signed';
  if (record.cosign_status === 'rejected') return 'returned';
  return 'editable';
}

export const isLocked = (state: LockState) => state === 'pending' || state === 'signed' || state === 'cosigned';
export const canAmend = (state: LockState) => state === 'signed' || state === 'cosigned';

/** The text the risk scan reads: every section of the active format, joined by blank lines. */
export function scanText(sections: Sections): string {
  return Object.values(sections)
    .filter((text) => text.trim())
    .join('\n\n');
}

export const SCAN_FLOOR = 50;
export const SCAN_DEBOUNCE_MS = 2000;
export const COMPLETE_DEBOUNCE_MS = 450;
export const STASH_DEBOUNCE_MS = 1000;

/**
 * Whether a changed text is worth scanning: long enough, and different in content from the text
 * last scanned. Length alone is no guide: "I'm not suicidal" and "I'm now suicidal" are the same length.
 */
export function shouldScan(text: string, lastScanned: string | null): boolean {
  return text.length >= SCAN_FLOOR && text !== lastScanned;
}

/** Ghost text is asked for only with 12 characters or more and the caret at the very end. */
export function shouldComplete(text: string, caret: { start: number; end: number }): boolean {
  return text.trimEnd().length >= 12 && caret.start === caret.end && caret.end === text.length;
}

export const countWords = (sections: Sections) =>
  Object.values(sections).reduce((n, text) => {
    const trimmed = text.trim();
    return n + (trimmed ? trimmed.split(/\s+/).length : 0);
  }, 0);

/** Today on the clinician's calendar (their zone), never the UTC date of this instant. */
export function clinicianToday(timeZone: unknown, now: Date = new Date()): string {
  const zoned = DateTime.fromJSDate(now).setZone(typeof timeZone === 'string' && timeZone ? timeZone : 'local');
  return (zoned.isValid ? zoned : DateTime.fromJSDate(now)).toISODate()!;
}

/** Context lines the AI aids send about the client. */
export function patientContext(patient: Record<string, unknown>): string {
  const v = (value: unknown) => (typeof value === 'number' ? String(value) : str(value).trim()) || 'N/A';
  const members = parseMembers(patient.members);
  return [
    `Client ID: ${v(patient.client_id)}`,
    `Case Type: ${v(patient.case_type ?? patient.client_type)}`,
    ...(members.length ? [`Participants / Members: ${members.join(', ')}`] : []),
    `Age: ${v(patient.age)}`,
    `Gender: ${v(patient.gender)}`,
    `Presenting Concerns: ${v(patient.presenting_concerns)}`,
    `Current Diagnoses: ${v(patient.diagnoses ?? patient.icd10_codes)}`,
  ].join('\n');
}

function parseMembers(value: unknown): string[] {
  if (Array.isArray(value)) return value.filter((m): m is string => typeof m === 'string');
  if (typeof value !== 'string') return [];
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? parsed.filter((m): m is string => typeof m === 'string') : [];
  } catch {
    return [];
  }
}
