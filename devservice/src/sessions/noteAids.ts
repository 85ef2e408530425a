import { type AiProvider, type ChatMessage, STAND_IN_NOTE } from '../ai/provider.js';
import type { Fields } from '../http.js';
import { riskScan, suggestCodes } from './aids.js';
import { isNoteFormat, type NoteFormat, SECTIONS } from './notes.js';

/**
 * The editor's heavier aids: the compliance check, format conversion, and the streamed analysis
 * and treatment plan. Each has a rule-based answer built from the note's own words, so the
 * editor works the same with no model; a configured model only adds to it.
 */

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

export type Severity = 'fail' | 'warn' | 'pass';
export interface Check {
  id: string;
  severity: Severity;
  title: string;
  detail: string;
}

const RISK_WORDS =
  /\b(si|hi|suicid\w*|homicid\w*|self[- ]harm\w*|self[- ]injur\w*|safety|risk\w*|harm to (self|others)|crisis|988)\b/i;
const SAFETY_RESPONSE =
  /\b(safety plan\w*|crisis (line|plan|resources?)|988|means restriction|lethal means|hospital\w*|emergency)\b/i;
const INTERVENTION_WORDS =
  /\b(cbt|dbt|act|emdr|eft|mi|motivational|psychoeducation|cognitive|behaviou?ral|exposure|restructuring|skills?|mindfulness|grounding|validation|reflect\w*|role[- ]play|interoceptive|socratic|reframe\w*|processing|activation|relaxation|breathing|homework|interviewing|decisional balance|safety planning)\b/i;
const FOLLOW_UP = /\b(next session|follow[- ]up|return in|weekly|biweekly|in \d+ (day|week)s?|next week|continue)\b/i;
const ICD_SHAPED = /\b[A-Z]\d{2}(\.[A-Z0-9]{1,4})?\b/;

/** Minutes a timed psychotherapy code stands for: the ranges its time rule allows. */
const TIMED_CODES: Record<string, { min: number; max: number; label: string }> = {
  '90832': { min: 16, max: 37, label: '16-37 minutes' },
  '90834': { min: 38, max: 52, label: '38-52 minutes' },
  '90837': { min: 53, max: Infinity, label: '53 minutes or more' },
};

export interface RuleInput {
  noteText: string;
  noteFormat: string;
  /** The note's sections by key, when the caller sent them. */
  sections: Record<string, string> | null;
  cpt: string;
  diagnoses: string;
  durationMinutes: number | null;
}

const wordsIn = (text: string) => (text.trim() ? text.trim().split(/\s+/).length : 0);

/** Checks that need no judgement: what is missing, what contradicts, what a payer would refuse. */
export function ruleChecks(input: RuleInput): Check[] {
  const checks: Check[] = [];
  const add = (id: string, severity: Severity, title: string, detail: string) =>
    checks.push({ id, severity, title, detail });
  const format = input.noteFormat.toUpperCase();
  const text = input.noteText;

  if (input.sections && isNoteFormat(format)) {
    const empty = SECTIONS[format].filter((section) => !str(input.sections?.[section.key]).trim());
    if (empty.length)
      add(
        'sections',
        'fail',
        'Sections left empty',
        `${empty.map((section) => section.label).join(', ')} ${empty.length === 1 ? 'has' : 'have'} no text.`,
      );
    else add('sections', 'pass', 'Every section is written', `All ${SECTIONS[format].length} sections have text.`);
  }

  const risks = riskScan(text);
  // Risk language in the client's words counts as raised even when no screening term is used.
  if (risks.length && !SAFETY_RESPONSE.test(text))
    add(
      'risk_response',
      'warn',
      'Risk noted without a safety response',
      `The note mentions ${risks.map((risk) => String(risk.label).toLowerCase()).join(', ')} but no safety plan, crisis resources or means counselling.`,
    );
  else if (!risks.length && !RISK_WORDS.test(text))
    add(
      'risk_statement',
      'fail',
      'No risk statement',
      'The note does not say whether suicide, self-harm or harm to others was assessed. Document the screen, or why no acute risk was indicated.',
    );
  else add('risk_statement', 'pass', 'Risk is documented', 'The note states the risk assessment.');

  const cpt = input.cpt.trim();
  const minutes = input.durationMinutes;
  if (!cpt) add('cpt', 'warn', 'No service code', 'Add the CPT code before signing so the session can be billed.');
  else if (TIMED_CODES[cpt] && minutes !== null) {
    const range = TIMED_CODES[cpt];
    if (minutes < range.min || minutes > range.max)
      add(
        'cpt',
        'fail',
        'Service code does not match the duration',
        `${cpt} needs ${range.label}; the note says ${minutes} minutes.`,
      );
    else add('cpt', 'pass', 'Service code matches the duration', `${cpt} fits ${minutes} minutes.`);
  } else add('cpt', 'pass', 'Service code present', `CPT ${cpt}.`);

  const diagnoses = input.diagnoses.trim();
  if (!diagnoses)
    add('diagnosis', 'fail', 'No diagnosis', 'Neither the note nor the chart lists an ICD-10 code; a claim needs one.');
  else if (!ICD_SHAPED.test(diagnoses.toUpperCase()))
    add('diagnosis', 'warn', 'Diagnosis is not an ICD-10 code', `"${diagnoses}" does not look like an ICD-10 code.`);
  else add('diagnosis', 'pass', 'Diagnosis present', diagnoses);

  if (!INTERVENTION_WORDS.test(text))
    add(
      'interventions',
      'warn',
      'Interventions not named',
      'Name the techniques used (for example CBT, psychoeducation, skills practice).',
    );
  else add('interventions', 'pass', 'Interventions named', 'The note names what was done in session.');

  if (!FOLLOW_UP.test(text))
    add('follow_up', 'warn', 'No follow-up stated', 'State when the client is seen next or what happens until then.');
  else add('follow_up', 'pass', 'Follow-up stated', 'The note says what happens next.');

  const words = wordsIn(text);
  if (words < 40) add('length', 'warn', 'Very short note', `${words} words may not show medical necessity.`);
  return checks;
}

const NUANCE_SYSTEM = [
  'You review a psychotherapy progress note for documentation quality.',
  'Answer with one JSON object {"checks":[{"severity":"warn" or "pass","title":"...","detail":"..."}]}, at most 4 checks.',
  'Only comment on what the note text shows. Never invent facts, scores or risk.',
].join(' ');

/** A model's extra observations, if one is configured and answers sensibly; otherwise none. */
export async function nuanceChecks(ai: AiProvider, noteText: string, noteFormat: string): Promise<Check[]> {
  if (ai.kind !== 'endpoint') return [];
  try {
    const answer = await ai.complete(
      [
        { role: 'system', content: NUANCE_SYSTEM },
        { role: 'user', content: `Format: ${noteFormat}\n\n${noteText}` },
      ],
      { json: true, maxTokens: 600, temperature: 0.2 },
    );
    const parsed = JSON.parse(answer) as { checks?: unknown };
    if (!Array.isArray(parsed.checks)) return [];
    return parsed.checks
      .filter((c): c is Fields => Boolean(c) && typeof c === 'object')
      .filter((c) => str(c.title).trim())
      .slice(0, 4)
      .map((c, i) => ({
        id: `ai${i + 1}`,
        // A model's opinion never fails a note on its own; the rules decide that.
        severity: c.severity === 'pass' ? 'pass' : 'warn',
        title: str(c.title).slice(0, 120),
        detail: str(c.detail).slice(0, 600),
      }));
  } catch {
    return [];
  }
}

export function summarise(checks: readonly Check[], sourceSummary: string | null): string {
  const fail = checks.filter((c) => c.severity === 'fail').length;
  const warn = checks.filter((c) => c.severity === 'warn').length;
  const head =
    fail === 0 && warn === 0
      ? 'No problems found.'
      : `${fail} to fix, ${warn} to review, ${checks.length - fail - warn} passed.`;
  return sourceSummary ? `${head} ${sourceSummary}` : head;
}

// ---------------------------------------------------------------------------------------------
// Conversion between formats

export const VERBOSITIES = ['concise', 'standard', 'detailed'] as const;
export type Verbosity = (typeof VERBOSITIES)[number];

/** The shape every format maps through: what was reported, done, concluded, planned. */
interface Canon {
  reported: string;
  done: string;
  response: string;
  assessment: string;
  risk: string;
  functioning: string;
  plan: string;
}

const join = (...parts: string[]) =>
  parts
    .map((part) => part.trim())
    .filter(Boolean)
    .join('\n\n');

function toCanon(format: NoteFormat, s: Record<string, string>): Canon {
  const g = (key: string) => str(s[key]);
  const empty: Canon = { reported: '', done: '', response: '', assessment: '', risk: '', functioning: '', plan: '' };
  switch (format) {
    case 'SOAP':
      // SOAP's objective is what the clinician saw and did; it is the nearest to an intervention.
      return {
        ...empty,
        reported: g('subjective'),
        done: g('objective'),
        assessment: g('assessment'),
        plan: g('plan'),
      };
    case 'BIRP':
      return { ...empty, reported: g('subjective'), done: g('objective'), response: g('assessment'), plan: g('plan') };
    case 'DAP':
      return { ...empty, reported: g('subjective'), assessment: g('assessment'), plan: g('plan') };
    case 'GIRP':
      return { ...empty, reported: g('goals'), done: g('intervention'), response: g('response'), plan: g('plan') };
    case 'DMH_SIR':
      return {
        ...empty,
        reported: g('situation'),
        done: g('interventions'),
        response: g('response'),
        risk: g('risk_safety'),
        functioning: g('functioning_medical_necessity'),
        plan: g('plan_homework'),
      };
  }
}

const RISK_SENTENCE = /\b(si|hi|suicid\w*|homicid\w*|self[- ]harm\w*|safety|risk\w*|crisis|988)\b/i;
const sentences = (text: string) => text.split(/(?<=[.!?])\s+/).filter((sentence) => sentence.trim());

function fromCanon(format: NoteFormat, c: Canon): Record<string, string> {
  switch (format) {
    case 'SOAP':
      return {
        subjective: c.reported,
        objective: c.done,
        assessment: join(c.response, c.assessment, c.risk, c.functioning),
        plan: c.plan,
      };
    case 'BIRP':
      return {
        subjective: c.reported,
        objective: c.done,
        assessment: join(c.response, c.assessment, c.risk, c.functioning),
        plan: c.plan,
      };
    case 'DAP':
      return {
        subjective: join(c.reported, c.done),
        assessment: join(c.response, c.assessment, c.risk, c.functioning),
        plan: c.plan,
      };
    case 'GIRP':
      return {
        goals: c.reported,
        intervention: c.done,
        response: join(c.response, c.assessment, c.risk, c.functioning),
        plan: c.plan,
      };
    case 'DMH_SIR': {
      // The risk sentences of a combined assessment get their own section; nothing is dropped.
      const assessed = sentences(join(c.response, c.assessment));
      const risk = assessed.filter((sentence) => RISK_SENTENCE.test(sentence));
      const rest = assessed.filter((sentence) => !RISK_SENTENCE.test(sentence));
      return {
        situation: c.reported,
        interventions: c.done,
        response: rest.join(' '),
        risk_safety: join(c.risk, risk.join(' ')),
        functioning_medical_necessity: c.functioning,
        plan_homework: c.plan,
      };
    }
  }
}

/** Keeps the first sentences of a section, so a concise note stays readable. */
function shorten(text: string, keep: number): string {
  return text
    .split(/\n{2,}/)
    .map((paragraph) => sentences(paragraph).slice(0, keep).join(' '))
    .filter(Boolean)
    .join('\n\n');
}

/**
 * One format's sections rewritten into another by where each kind of content belongs. Without a
 * model "standard" and "detailed" keep every word (there is nothing true to add); "concise"
 * keeps the first two sentences of each paragraph.
 */
export function convertSections(
  from: NoteFormat,
  sections: Record<string, string>,
  to: NoteFormat,
  verbosity: Verbosity,
): Record<string, string> {
  const out = fromCanon(to, toCanon(from, sections));
  const keys = SECTIONS[to].map((section) => section.key);
  return Object.fromEntries(
    keys.map((key) => [key, verbosity === 'concise' ? shorten(str(out[key]), 2) : str(out[key])]),
  );
}

const VERBOSITY_HINT: Record<Verbosity, string> = {
  concise: 'Short, clinical shorthand.',
  standard: 'Professional, complete sentences.',
  detailed: 'Thorough and court-ready, but add no facts that are not in the note.',
};

export function conversionMessages(
  from: NoteFormat,
  sections: Record<string, string>,
  to: NoteFormat,
  verbosity: Verbosity,
): ChatMessage[] {
  const keys = SECTIONS[to].map((section) => `"${section.key}" (${section.label})`).join(', ');
  return [
    {
      role: 'system',
      content: `You rewrite a psychotherapy progress note from ${from} into ${to}. ${VERBOSITY_HINT[verbosity]} Keep every number, dose, date, score and risk statement. Answer with one JSON object with exactly the keys ${keys}, each a string.`,
    },
    { role: 'user', content: JSON.stringify(sections) },
  ];
}

// ---------------------------------------------------------------------------------------------
// Streamed analysis and treatment plan

export interface AnalysisInput {
  patientContext: string;
  noteFormat: string;
  sections: { subjective: string; objective: string; assessment: string; plan: string };
  caseType: string;
  modality: string;
}

const firstSentences = (text: string, n: number) => sentences(text.replace(/\s+/g, ' ').trim()).slice(0, n).join(' ');

/** The analysis from the note's own words: what it says, codes its words point to, and its risk. */
export function composeAnalysis(input: AnalysisInput): string {
  const { subjective, objective, assessment, plan } = input.sections;
  const all = join(subjective, objective, assessment, plan);
  const codes = suggestCodes({
    noteText: all,
    clientType: input.caseType,
    durationMinutes: 0,
    noteFormat: input.noteFormat,
  });
  const icd = (codes.icd10 as Fields[]) ?? [];
  const risks = riskScan(all);
  const lines = ['## Clinical summary', ''];
  lines.push(firstSentences(join(subjective, objective), 3) || 'The note does not yet describe the session.');
  if (assessment.trim()) lines.push('', `Clinician's assessment: ${firstSentences(assessment, 3)}`);
  lines.push('', '## Diagnostic considerations', '');
  if (icd.length) for (const code of icd) lines.push(`- ${str(code.code)} ${str(code.label)}: ${str(code.rationale)}`);
  else lines.push('- No diagnosis is suggested by the words in this note. Not assessed.');
  lines.push('', '## Risk', '');
  if (risks.length)
    for (const risk of risks) lines.push(`- ${str(risk.label)}: "...${str(risk.snippet)}..." ${str(risk.nudge)}`);
  else if (RISK_WORDS.test(all))
    lines.push('- The note documents a risk screen; no unnegated risk language was found.');
  else lines.push('- Not assessed: the note does not state a risk screen.');
  lines.push('', '## Next steps', '');
  lines.push(plan.trim() ? `- ${firstSentences(plan, 3)}` : '- No plan is written yet.');
  lines.push('', `_${STAND_IN_NOTE}_`);
  return lines.join('\n');
}

export function analysisMessages(input: AnalysisInput): ChatMessage[] {
  return [
    {
      role: 'system',
      content:
        'You are a clinical supervisor reviewing one psychotherapy progress note. Write a short markdown analysis: clinical summary, diagnostic considerations with ICD-10 codes, risk, next steps. Use only what the note and context say; where something is not documented, say "Not assessed".',
    },
    {
      role: 'user',
      content: [
        input.patientContext,
        `Note format: ${input.noteFormat}`,
        input.modality ? `Modality: ${input.modality}` : '',
        `Subjective: ${input.sections.subjective}`,
        `Objective: ${input.sections.objective}`,
        `Assessment: ${input.sections.assessment}`,
        `Plan: ${input.sections.plan}`,
      ]
        .filter(Boolean)
        .join('\n'),
    },
  ];
}

export interface PlanInput {
  patientContext: string;
  diagnoses: string;
  sessionNotes: string;
  goals: string;
}

/** A plan outline from the note's own plan lines; goals the note does not state stay unwritten. */
export function composePlan(input: PlanInput): string {
  const goals = sentences(input.goals.replace(/\s+/g, ' ').trim());
  const lines = [
    '## Treatment plan',
    '',
    `Diagnoses: ${input.diagnoses.trim() || 'Not assessed'}`,
    '',
    '## Goals and interventions',
    '',
  ];
  if (goals.length) goals.slice(0, 6).forEach((goal, i) => lines.push(`${i + 1}. Client will work on: ${goal}`));
  else lines.push('No goals are written in the plan section yet.');
  lines.push('', '## Review', '', 'Review progress toward these goals at the next session and adjust with the client.');
  lines.push('', `_${STAND_IN_NOTE}_`);
  return lines.join('\n');
}

export function planMessages(input: PlanInput): ChatMessage[] {
  return [
    {
      role: 'system',
      content:
        'Write a concise markdown treatment plan (problems, measurable goals, objectives, interventions, review date) from the note. Use only facts given; write "Not assessed" where something is missing.',
    },
    {
      role: 'user',
      content: `${input.patientContext}\nDiagnoses: ${input.diagnoses}\n\nSession note:\n${input.sessionNotes}\n\nGoals:\n${input.goals}`,
    },
  ];
}

// ---------------------------------------------------------------------------------------------
// Dictation

const PLAN_SENTENCE =
  /^plan\b|\b(next (session|week|time|monday|tuesday|wednesday|thursday|friday)|continue|homework|will (meet|practi[cs]e|review|try)|follow[- ]up|meet again)\b/i;
const ASSESSMENT_SENTENCE =
  /\b(rated|denie[sd]|deny|score[ds]?|progress\w*|improv\w*|risk|appears to|consistent with|phq|gad)\b/i;
const OBJECTIVE_SENTENCE =
  /^(we|i)\b|\b(practi[cs]ed|reviewed|taught|psychoeducation|exposure|observed|affect|appeared|modeled|role[- ]play\w*)\b/i;

/** A dictated recap sorted sentence by sentence into the four SOAP-shaped sections, in order. */
export function dictatedSections(transcript: string): Record<string, string> {
  const out: Record<string, string[]> = { subjective: [], objective: [], assessment: [], plan: [] };
  for (const sentence of sentences(transcript.replace(/\s+/g, ' ').trim())) {
    const clean = sentence.trim();
    const key = PLAN_SENTENCE.test(clean)
      ? 'plan'
      : ASSESSMENT_SENTENCE.test(clean)
        ? 'assessment'
        : OBJECTIVE_SENTENCE.test(clean)
          ? 'objective'
          : 'subjective';
    out[key]!.push(key === 'plan' ? clean.replace(/^plan:\s*/i, '') : clean);
  }
  return Object.fromEntries(Object.entries(out).map(([key, list]) => [key, list.join(' ')]));
}
