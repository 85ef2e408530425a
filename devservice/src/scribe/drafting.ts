import type { ChatMessage } from '../ai/provider.js';
import { STAND_IN_NOTE } from '../ai/provider.js';
import type { Fields } from '../http.js';

export const SECTION_MARKERS = {
  documentation: '===DOCUMENTATION===',
  intakeNote: '===INTAKE_NOTE===',
  clinicalThinking: '===CLINICAL_THINKING===',
  diagnosis: '===DIAGNOSIS===',
  treatmentRec: '===TREATMENT_REC===',
  supervision: '===SUPERVISION===',
} as const;
export type SectionKey = keyof typeof SECTION_MARKERS;

const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const list = (value: unknown): string[] => (Array.isArray(value) ? value.map(str).filter(Boolean) : []);

/** Each section is the trimmed text after its marker up to the next marker. */
export function splitSections(raw: string): Partial<Record<SectionKey, string>> {
  const byMarker = new Map<string, SectionKey>(
    Object.entries(SECTION_MARKERS).map(([key, marker]) => [marker, key as SectionKey]),
  );
  const pattern = new RegExp(Object.values(SECTION_MARKERS).join('|'), 'g');
  const found = [...raw.matchAll(pattern)];
  const sections: Partial<Record<SectionKey, string>> = {};
  found.forEach((match, i) => {
    const start = match.index + match[0].length;
    const end = found[i + 1]?.index ?? raw.length;
    sections[byMarker.get(match[0])!] = raw.slice(start, end).trim();
  });
  return sections;
}

const HEADINGS: Record<string, readonly string[] | undefined> = {
  SOAP: ['Subjective', 'Objective', 'Assessment', 'Plan'],
  BIRP: ['Behavior', 'Intervention', 'Response', 'Plan'],
  DAP: ['Data', 'Assessment', 'Plan'],
  GIRP: ['Goals', 'Intervention', 'Response', 'Plan'],
  DMH_SIR: [
    'Situation',
    'Interventions Used',
    'Client Response',
    'Risk / Safety',
    'Functioning / Medical Necessity',
    'Plan / Homework',
  ],
};

/** Which heading (by position) a sentence belongs under, by the words it uses. */
function slotOf(sentence: string, count: number): number {
  const lower = sentence.toLowerCase();
  const last = count - 1;
  if (/\b(plan|homework|next (session|week)|follow[- ]up|will (continue|meet|practice))\b/.test(lower)) return last;
  if (count === 6 && /\b(self-harm|suicid|safety|risk|harm)\b/.test(lower)) return 3;
  if (
    count === 6 &&
    /\b(work|school|sleep|function|daily)\b/.test(lower) &&
    /\b(impair|difficult|unable)\b/.test(lower)
  )
    return 4;
  if (/\b(practiced|practised|reviewed|taught|explored|used|introduced|we )\b/.test(lower)) return count === 3 ? 0 : 1;
  if (/\b(rated|denied|responded|reported feeling|engaged|improv|progress|risk|safety)\b/.test(lower))
    return count === 3 ? 1 : count === 6 ? 2 : 2;
  return 0;
}

function sentencesOf(text: string): string[] {
  return text
    .split(/(?<=[.!?])\s+|\n+/)
    .map((s) => s.replace(/\s+/g, ' ').trim())
    .filter(Boolean);
}

/** The mental-status domains in the order a note lists them. */
export const MSE_DOMAINS: [string, string][] = [
  ['appearance', 'Appearance'],
  ['attitude', 'Attitude'],
  ['behavior', 'Behavior'],
  ['speech', 'Speech'],
  ['affect', 'Affect'],
  ['mood', 'Mood'],
  ['thoughtProcess', 'Thought process'],
  ['thoughtContent', 'Thought content'],
  ['orientation', 'Orientation'],
  ['insight', 'Insight'],
  ['judgment', 'Judgment'],
];

/**
 * The structured mental status as one line, or '' when the clinician did not take it. A domain
 * left unchosen is "Not assessed": a draft that called it normal would record an exam nobody did.
 */
export function mentalStatusLine(form: Fields): string {
  const addons = list(form.intakeAddons);
  const raw = form.mseStructured;
  const chosen = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  if (!addons.includes('mse') && !MSE_DOMAINS.some(([key]) => str(chosen[key]))) return '';
  return `Mental status: ${MSE_DOMAINS.map(([key, label]) => `${label} ${str(chosen[key]).slice(0, 80) || 'Not assessed'}`).join('; ')}`;
}

export interface WorkspaceInput {
  sessionType: 'ongoing' | 'intake';
  noteFormat: string;
  source: string;
  /** The mental-status line of an intake; it belongs with what the clinician observed. */
  mentalStatus: string;
  template: { name: string; sections: string[] } | null;
}

const CHECKLIST_LINES: [string, string][] = [
  ['reasonForTherapy', 'Reason for therapy'],
  ['symptomChecklist', 'Symptoms'],
  ['problemTypes', 'Problem types'],
  ['copingSkills', 'Coping skills'],
  ['riskFlags', 'Risk flags'],
];

export function workspaceInput(body: Fields, template: { name: string; sections: string[] } | null): WorkspaceInput {
  const form = body;
  const sessionType = str(form.sessionType) === 'intake' ? 'intake' : 'ongoing';
  const parts = [
    str(form.presentingProblem),
    str(form.sessionNotes),
    str(form.ongoingSituation),
    str(form.ongoingInterventions),
    str(form.ongoingResponse),
    str(form.ongoingRiskSafety),
    str(form.ongoingFunctioningMedicalNecessity),
    str(form.ongoingPlanHomework),
    ...CHECKLIST_LINES.map(([key, label]) =>
      list(form[key]).length ? `${label}: ${list(form[key]).join(', ')}.` : '',
    ),
    str(form.treatmentGoal) ? `Goal: ${str(form.treatmentGoal)}` : '',
  ].filter(Boolean);
  const noteFormat = str(form.noteFormat) in HEADINGS ? str(form.noteFormat) : 'SOAP';
  const mentalStatus = sessionType === 'intake' ? mentalStatusLine(form) : '';
  return { sessionType, noteFormat, source: parts.join('\n'), mentalStatus, template };
}

const SYSTEM = [
  'You draft a therapy session note for the clinician to review. Use only what the session material says;',
  'write "Not assessed" where something is missing, never a guess. Answer in these sections, each starting',
  'with its marker on its own line:',
  Object.values(SECTION_MARKERS).join(' '),
].join(' ');

/** What a model is asked for a draft, and what the stand-in answers without one. */
export function workspaceTask(input: WorkspaceInput): { messages: ChatMessage[]; compose: () => string } {
  const headings = input.template?.sections.length ? input.template.sections : (HEADINGS[input.noteFormat] ?? ['Note']);
  const format = input.template
    ? `Custom template "${input.template.name}" with sections: ${headings.join(', ')}`
    : `Note format: ${input.noteFormat}`;
  const messages: ChatMessage[] = [
    { role: 'system', content: SYSTEM },
    {
      role: 'user',
      content: `Session type: ${input.sessionType}\n${format}\n\nSession material:\n${input.source}${input.mentalStatus ? `\n${input.mentalStatus}` : ''}`,
    },
  ];
  const compose = () => {
    const slots: string[][] = headings.map(() => []);
    for (const sentence of sentencesOf(input.source)) {
      // "Plan: keep a log" goes under Plan once, not as "Plan: Plan: keep a log".
      const bare = sentence.replace(
        /^(plan|homework|goals?|assessment|subjective|objective|data|behaviou?r|response)\s*:\s*/i,
        '',
      );
      slots[slotOf(sentence, headings.length)]?.push(bare);
    }
    // Observations go where the format records what was seen, else first.
    const observed = Math.max(
      0,
      headings.findIndex((heading) => /objective|data|behaviou?r|situation/i.test(heading)),
    );
    if (input.mentalStatus) slots[observed]?.push(`${input.mentalStatus}.`);
    const documentation = headings
      .map((heading, i) => `${heading}: ${slots[i]?.join(' ') || 'Not assessed.'}`)
      .join('\n');
    const codes = [...new Set(input.source.match(/\b[A-Z]\d{2}\.?\d*[A-Z0-9]*\b/g) ?? [])];
    const sections = [
      `${SECTION_MARKERS.documentation}\n${documentation}`,
      input.sessionType === 'intake' ? `${SECTION_MARKERS.intakeNote}\n${documentation}` : '',
      `${SECTION_MARKERS.clinicalThinking}\nNot assessed. ${STAND_IN_NOTE}`,
      `${SECTION_MARKERS.diagnosis}\n${codes.length ? `Codes named in the session material: ${codes.join(', ')}.` : 'Not assessed.'}`,
      input.sessionType === 'intake' ? `${SECTION_MARKERS.treatmentRec}\nNot assessed.` : '',
      `${SECTION_MARKERS.supervision}\nNot assessed.`,
    ];
    return sections.filter(Boolean).join('\n\n');
  };
  return { messages, compose };
}

// ---------------------------------------------------------------------------------------------
// Source check: every statement of the note is looked for in the source, word by word.

const STOP = new Set(
  'a an and are as at be been but by for from had has have he her his i in is it its of on or our she that the their them they this to was we were with will you client session'.split(
    ' ',
  ),
);
const contentWords = (text: string) =>
  (text.toLowerCase().match(/[a-z0-9']+/g) ?? []).filter((word) => word.length > 2 && !STOP.has(word));

export interface SourceCheck {
  summary: string;
  fail_count: number;
  warn_count: number;
  checks: { id: string; severity: 'pass' | 'warn' | 'fail'; title: string; detail: string }[];
  grounding: { source_provided: boolean; provenance: { type: string } | null };
}

export function checkAgainstSource(noteText: string, sourceText: string, sourceType: string): SourceCheck {
  const sourceWords = new Set(contentWords(sourceText));
  const sourceNumbers = new Set(sourceText.match(/\d+(\.\d+)?/g) ?? []);
  const statements = sentencesOf(noteText.replaceAll(STAND_IN_NOTE, ''))
    .map((sentence) => sentence.replace(/^[A-Za-z /]{1,40}:\s*/, ''))
    .filter((sentence) => contentWords(sentence).length > 0 && !/^not assessed\.?$/i.test(sentence));
  const checks: SourceCheck['checks'] = statements.map((statement, i) => {
    const words = contentWords(statement);
    const found = words.filter((word) => sourceWords.has(word)).length;
    const strayNumber = (statement.match(/\d+(\.\d+)?/g) ?? []).find((n) => !sourceNumbers.has(n));
    const id = `s${i + 1}`;
    if (strayNumber !== undefined)
      return {
        id,
        severity: 'fail',
        title: 'Conflicts with source',
        detail: `"${statement}" has ${strayNumber}, which the source does not.`,
      };
    if (found / words.length < 0.5)
      return { id, severity: 'warn', title: 'Not found in source', detail: `"${statement}"` };
    return { id, severity: 'pass', title: 'Supported', detail: `"${statement}"` };
  });
  const fail = checks.filter((c) => c.severity === 'fail').length;
  const warn = checks.filter((c) => c.severity === 'warn').length;
  const provided = sourceText.trim() !== '';
  return {
    summary: provided
      ? `${checks.length - fail - warn} of ${checks.length} statements are supported by the source.`
      : 'No source was attached, so nothing could be confirmed.',
    fail_count: fail,
    warn_count: warn,
    checks,
    grounding: {
      source_provided: provided,
      provenance: provided ? { type: sourceType || 'typed session source' } : null,
    },
  };
}

// ---------------------------------------------------------------------------------------------
// Learning a template keeps its headings only; the example (often a real note) is not stored.

const FORMAT_WORDS: [string, RegExp][] = [
  ['DMH_SIR', /\b(situation|interventions used|medical necessity)\b/],
  ['GIRP', /\bgoals?\b/],
  ['BIRP', /\bbehaviou?r\b/],
  ['DAP', /\bdata\b/],
  ['SOAP', /\b(subjective|objective)\b/],
];

export function learnTemplate(example: string): { sections: string[]; baseFormat: string } {
  const sections: string[] = [];
  for (const line of example.split('\n')) {
    const clean = line.replace(/^[#*\s-]+|[*\s]+$/g, '');
    const heading =
      /^([A-Za-z][A-Za-z /&()-]{1,48}):/.exec(clean)?.[1] ?? (/^[A-Z][A-Z /&-]{2,48}$/.test(clean) ? clean : null);
    if (heading && !sections.includes(heading.trim())) sections.push(heading.trim());
  }
  const headings = sections.join(' ').toLowerCase();
  const baseFormat = FORMAT_WORDS.find(([, words]) => words.test(headings))?.[0] ?? 'SOAP';
  return { sections: sections.slice(0, 20), baseFormat };
}
