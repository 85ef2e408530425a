import { phrase } from '../../core/i18n';
import type { CaseType, IntakeAddon, IntakeLevel, MseDomain } from './intake.logic';
import { LEVEL_ADDONS } from './intake.logic';
import { flatColumns } from '../../clinical/sessions';
import { cleanSection, icd10Codes, splitDocumentation, type NoteFormat, type Sections } from './note.logic';

export type SessionType = 'ongoing' | 'intake' | 'process';

export interface WorkspaceForm {
  caseType: CaseType;
  members: string[];
  noteFormat: NoteFormat;
  customTemplateId: string;
  therapeuticOrientation: string;
  therapeuticModality: string;
  intakeLevel: IntakeLevel;
  intakeAddons: IntakeAddon[];
  presentingProblem: string;
  treatmentGoal: string;
  reasonForTherapy: string[];
  symptomChecklist: string[];
  problemTypes: string[];
  copingSkills: string[];
  riskFlags: string[];
  /** Mental-status choices by domain; a domain not in it was not assessed. */
  mseStructured: Partial<Record<MseDomain, string>>;
  historyContext: string;
  riskSafety: string;
  strengths: string;
  newClientFirstName: string;
  newClientLastName: string;
  newClientPhone: string;
  newClientEmail: string;
  newClientGender: string;
  ageRange: string;
  referralSource: string;
  livingSituation: string;
  sessionNotes: string;
  processNote: string;
  ongoingSituation: string;
  ongoingInterventions: string;
  ongoingResponse: string;
  ongoingRiskSafety: string;
  ongoingFunctioningMedicalNecessity: string;
  ongoingPlanHomework: string;
}

export const EMPTY_FORM: WorkspaceForm = {
  caseType: 'individual',
  members: [],
  noteFormat: 'SOAP',
  customTemplateId: '',
  therapeuticOrientation: 'Integrative / Other',
  therapeuticModality: '',
  intakeLevel: 'standard',
  intakeAddons: [...LEVEL_ADDONS.standard],
  presentingProblem: '',
  treatmentGoal: '',
  reasonForTherapy: [],
  symptomChecklist: [],
  problemTypes: [],
  copingSkills: [],
  riskFlags: [],
  mseStructured: {},
  historyContext: '',
  riskSafety: '',
  strengths: '',
  newClientFirstName: '',
  newClientLastName: '',
  newClientPhone: '',
  newClientEmail: '',
  newClientGender: '',
  ageRange: '',
  referralSource: '',
  livingSituation: '',
  sessionNotes: '',
  processNote: '',
  ongoingSituation: '',
  ongoingInterventions: '',
  ongoingResponse: '',
  ongoingRiskSafety: '',
  ongoingFunctioningMedicalNecessity: '',
  ongoingPlanHomework: '',
};

export const ORIENTATIONS = [
  'MFT/Systemic',
  'Structural',
  'Bowenian',
  'Strategic',
  'Solution-Focused',
  'Narrative',
  'EFT',
  'CBT',
  'DBT',
  'Trauma-Focused',
  'EMDR',
  'Psychodynamic',
  'Attachment-Based',
  'Motivational Interviewing',
  'ACT',
  'Integrative / Other',
];

export const ONGOING_FIELDS: readonly { key: keyof WorkspaceForm; label: string }[] = [
  { key: 'ongoingSituation', label: phrase('Situation / presentation') },
  { key: 'ongoingInterventions', label: phrase('Interventions') },
  { key: 'ongoingResponse', label: phrase('Client response') },
  { key: 'ongoingRiskSafety', label: phrase('Risk & safety') },
  { key: 'ongoingFunctioningMedicalNecessity', label: phrase('Functioning / medical necessity') },
  { key: 'ongoingPlanHomework', label: phrase('Plan / homework') },
];

// The English words are the stored values the draft reads; only their labels are translated.
export const SYMPTOMS = [
  phrase('Depressed mood'),
  phrase('Anxiety'),
  phrase('Panic'),
  phrase('Sleep problems'),
  phrase('Irritability'),
  phrase('Trauma reminders'),
  phrase('Concentration'),
];
export const REASONS_FOR_THERAPY = [
  phrase('Anxiety or worry'),
  phrase('Low mood'),
  phrase('Relationship problems'),
  phrase('Family conflict'),
  phrase('Grief or loss'),
  phrase('Trauma'),
  phrase('Stress at work or school'),
  phrase('Life change'),
];
export const PROBLEM_TYPES = [
  phrase('Emotional'),
  phrase('Behavioral'),
  phrase('Relational'),
  phrase('Work or school'),
  phrase('Physical health'),
  phrase('Housing or money'),
  phrase('Legal'),
];
export const COPING_SKILLS = [
  phrase('Exercise'),
  phrase('Journaling'),
  phrase('Breathing or relaxation'),
  phrase('Mindfulness'),
  phrase('Talking to someone'),
  phrase('Hobbies'),
  phrase('Faith or spirituality'),
  phrase('Time outdoors'),
];
export const RISK_FLAGS = [
  phrase('Suicidal thoughts'),
  phrase('Self-harm'),
  phrase('Harm to others'),
  phrase('Substance misuse'),
  phrase('Unsafe home'),
];

export const TABS: Record<'ongoing' | 'intake', readonly { key: keyof Sections; label: string }[]> = {
  ongoing: [
    { key: 'documentation', label: phrase('Documentation') },
    { key: 'clinicalThinking', label: phrase('Clinical Thinking') },
    { key: 'diagnosis', label: phrase('Diagnosis') },
    { key: 'supervision', label: phrase('Supervision') },
  ],
  intake: [
    { key: 'documentation', label: phrase('Biopsychosocial') },
    { key: 'clinicalThinking', label: phrase('Clinical Formulation') },
    { key: 'diagnosis', label: phrase('Diagnostic Impressions') },
    { key: 'treatmentRec', label: phrase('Treatment Plan') },
    { key: 'supervision', label: phrase('Supervision') },
  ],
};

/** The sentence that stops a generation before it starts, if any. */
export function generateProblem(sessionType: SessionType, form: WorkspaceForm): string | null {
  if (sessionType === 'intake' && !form.presentingProblem.trim()) return phrase('Please enter at least a presenting problem.');
  if (sessionType === 'process' && !form.processNote.trim())
    return phrase('Please write the process note you want Nuvo to sort into a progress-note draft.');
  if (sessionType === 'ongoing' && !form.sessionNotes.trim() && !form.presentingProblem.trim())
    return phrase('Please enter at least a presenting problem or session notes.');
  return null;
}

/** The generate call's body: the whole form; a process note is sent as an ongoing session's notes. */
export function generateBody(sessionType: SessionType, form: WorkspaceForm, patientId: number | null): Record<string, unknown> {
  return {
    ...form,
    patientId,
    sessionType: sessionType === 'process' ? 'ongoing' : sessionType,
    sessionNotes: sessionType === 'process' ? form.processNote : form.sessionNotes,
    customTemplateId: form.customTemplateId || null,
  };
}

/** The provisional primary diagnosis a new chart starts with, from the diagnosis section. */
export function provisionalDiagnosis(diagnosis: string): string {
  // A full stop ends the name; the dot inside a code such as F32.1 does not.
  const named = /primary diagnosis[^:\n]*:\s*(.*?)(?:\.(?=\s|$)|\n|$)/i.exec(diagnosis);
  if (named?.[1]?.trim()) return `Provisional primary: ${named[1].trim()}`;
  const code = /\b[A-Z]\d{2}\.?\d*[A-Z0-9]*\b/.exec(diagnosis);
  if (code) return `Provisional primary: ${diagnosis.slice(code.index, code.index + code[0].length + 120).trim()}`;
  const first = diagnosis.split(/(?<=[.!?])\s/)[0]?.trim() ?? '';
  return first ? `Provisional primary: ${first.slice(0, 180)}` : '';
}

/** The session note posted to the chart, from the (edited) sections. */
export function sessionNoteBody(args: {
  sessionType: SessionType;
  form: WorkspaceForm;
  sections: Sections;
  generated: Sections;
  date: string;
  template: { id: number; name: string; base_format: string } | null;
}): Record<string, unknown> {
  const clean = Object.fromEntries(Object.entries(args.sections).map(([key, text]) => [key, cleanSection(text ?? '')])) as Sections;
  const documentation = clean.documentation ?? '';
  const clinicalThinking = clean.clinicalThinking ?? '';
  const diagnosis = clean.diagnosis ?? '';
  const workspace = {
    sessionType: args.sessionType,
    generatedNoteFormat: args.form.noteFormat,
    documentation,
    intakeNote: clean.intakeNote ?? '',
    clinicalThinking,
    diagnosis,
    supervision: clean.supervision ?? '',
    inputSnapshot: {
      presentingProblem: args.form.presentingProblem,
      treatmentGoal: args.form.treatmentGoal,
      sessionNotes: args.form.sessionNotes,
      processNote: args.form.processNote,
      caseType: args.form.caseType,
      noteFormat: args.form.noteFormat,
      therapeuticOrientation: args.form.therapeuticOrientation,
      mseStructured: args.form.mseStructured,
    },
    customTemplate: args.template,
  };
  const common = {
    session_date: args.date,
    icd10_codes: icd10Codes(diagnosis),
    ai_feedback: clean.supervision ?? '',
    treatment_plan: clinicalThinking,
    ...(args.template ? { full_note: documentation } : {}),
  };
  if (args.sessionType === 'intake') {
    const fields = {
      subjective: documentation,
      objective: clinicalThinking,
      assessment: diagnosis,
      plan: args.form.treatmentGoal.trim() || clinicalThinking,
    };
    return { ...common, note_format: 'INTAKE', ...fields, notes_json: JSON.stringify({ INTAKE: fields, WORKSPACE: workspace }) };
  }
  const parsed = splitDocumentation(args.form.noteFormat, documentation);
  return {
    ...common,
    note_format: args.form.noteFormat,
    ...flatColumns(args.form.noteFormat, parsed),
    notes_json: JSON.stringify({ [args.form.noteFormat]: parsed, WORKSPACE: workspace }),
  };
}

/** A new chart's record from the form (and the generated draft). */
export function newClientBody(form: WorkspaceForm, sections: Sections, enteredId: string, now = Date.now()): Record<string, unknown> {
  const name = [form.newClientFirstName.trim(), form.newClientLastName.trim()].filter(Boolean).join(' ');
  const concerns = [
    ['Presenting problem', form.presentingProblem],
    ['Treatment goal', form.treatmentGoal],
    ['Reason for therapy', form.reasonForTherapy.join(', ')],
    ['Symptoms', form.symptomChecklist.join(', ')],
    ['Problem types', form.problemTypes.join(', ')],
    ['Coping skills', form.copingSkills.join(', ')],
    ['Risk flags', form.riskFlags.join(', ')],
    ['History & context', form.historyContext],
    ['Risk & safety', form.riskSafety],
    ['Strengths', form.strengths],
  ]
    .filter(([, value]) => value?.trim())
    .map(([label, value]) => `${label}: ${value}`)
    .join('\n\n');
  return {
    client_id: enteredId.trim() || `Client-${String(now).slice(-6)}`,
    display_name: name || null,
    first_name: form.newClientFirstName.trim() || null,
    last_name: form.newClientLastName.trim() || null,
    phone: form.newClientPhone.trim() || null,
    email: form.newClientEmail.trim() || null,
    gender: form.newClientGender || null,
    case_type: form.caseType,
    client_type: form.caseType,
    members: form.members,
    age_range: form.ageRange || null,
    referral_source: form.referralSource || null,
    living_situation: form.livingSituation || null,
    presenting_concerns: concerns || null,
    diagnoses: provisionalDiagnosis(cleanSection(sections.diagnosis ?? '')) || null,
    notes: cleanSection(sections.documentation ?? '') || cleanSection(sections.clinicalThinking ?? '') || null,
  };
}
