/** Turning a generated draft into the chart's session note: cleaning, codes, sections, fields. */
import { FORMATS, type NoteFormat } from '../../clinical/sessions';

// The formats, and how each fills the note's stored columns, are the note editor's: a draft
// lands in the same columns the editor writes.
export { formatLabel, type NoteFormat } from '../../clinical/sessions';
export const NOTE_FORMATS: readonly NoteFormat[] = FORMATS;

export const SECTION_MARKERS = {
  documentation: '===DOCUMENTATION===',
  intakeNote: '===INTAKE_NOTE===',
  clinicalThinking: '===CLINICAL_THINKING===',
  diagnosis: '===DIAGNOSIS===',
  treatmentRec: '===TREATMENT_REC===',
  supervision: '===SUPERVISION===',
} as const;
export type SectionKey = keyof typeof SECTION_MARKERS;
export type Sections = Partial<Record<SectionKey, string>>;

/** Raw streamed text split at its markers, for answers that sent no sections of their own. */
export function sectionsFromRaw(raw: string): Sections {
  const keyOf = new Map<string, SectionKey>(Object.entries(SECTION_MARKERS).map(([key, marker]) => [marker, key as SectionKey]));
  const found = [...raw.matchAll(new RegExp(Object.values(SECTION_MARKERS).join('|'), 'g'))];
  const sections: Sections = {};
  found.forEach((match, i) => {
    const key = keyOf.get(match[0]);
    if (key) sections[key] = raw.slice(match.index + match[0].length, found[i + 1]?.index ?? raw.length).trim();
  });
  return sections;
}

/** Plain text for the chart: no markdown marks, dashes the chart's fonts all have. */
export function cleanSection(text: string): string {
  return text
    .replace(/[\u2013\u2014]/g, ' - ')
    .replace(/\*\*|__|(?<![\w*])\*(?!\s)|(?<!\s)\*(?![\w*])/g, '')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/^\s*(?:[-*+\u2022]|\d+[.)])\s+/gm, '')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/** Distinct ICD-10 codes in order of first mention, at most 8. */
export function icd10Codes(diagnosis: string): string {
  const codes: string[] = [];
  for (const match of diagnosis.matchAll(/\b([A-Z]\d{2}\.?\d*[A-Z0-9]*)\b/g)) {
    const code = match[1]!;
    if (!codes.includes(code)) codes.push(code);
    if (codes.length === 8) break;
  }
  return codes.join(', ');
}

/** Each format's sections with the words that open them (whole words, any case). */
const HEADINGS: Record<NoteFormat, readonly { key: string; words: readonly string[] }[]> = {
  SOAP: [
    { key: 'subjective', words: ['s', 'subjective'] },
    { key: 'objective', words: ['o', 'objective'] },
    { key: 'assessment', words: ['a', 'assessment'] },
    { key: 'plan', words: ['p', 'plan'] },
  ],
  BIRP: [
    { key: 'subjective', words: ['b', 'behavior', 'behaviour'] },
    { key: 'objective', words: ['i', 'intervention', 'interventions'] },
    { key: 'assessment', words: ['r', 'response'] },
    { key: 'plan', words: ['p', 'plan'] },
  ],
  DAP: [
    { key: 'subjective', words: ['d', 'data'] },
    { key: 'assessment', words: ['a', 'assessment'] },
    { key: 'plan', words: ['p', 'plan'] },
  ],
  GIRP: [
    { key: 'goals', words: ['g', 'goal', 'goals'] },
    { key: 'intervention', words: ['i', 'intervention', 'interventions'] },
    { key: 'response', words: ['r', 'response'] },
    { key: 'plan', words: ['p', 'plan'] },
  ],
  DMH_SIR: [
    { key: 'situation', words: ['s', 'situation', 'presentation'] },
    { key: 'interventions', words: ['i', 'intervention', 'interventions used'] },
    { key: 'response', words: ['r', 'response', 'client response'] },
    { key: 'risk_safety', words: ['risk', 'risk / safety', 'safety'] },
    { key: 'functioning_medical_necessity', words: ['functioning', 'medical necessity', 'functioning / medical necessity'] },
    { key: 'plan_homework', words: ['p', 'plan', 'homework', 'next steps', 'plan / homework'] },
  ],
};

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The section a line opens (keys as the chart stores each format's sections), with the text after its colon or dash; null for an ordinary line. */
function headingOf(format: NoteFormat, line: string): { key: string; rest: string } | null {
  const plain = line
    .replace(/^\s*#{1,6}\s*/, '')
    .replace(/\*\*|__|\*/g, '')
    .trim();
  const cut = /^([^:\u2013\u2014-]*)(?:[:\u2013\u2014-]\s*(.*))?$/.exec(plain);
  const label = (cut?.[1] ?? plain).trim().toLowerCase();
  const hasSeparator = cut?.[2] !== undefined;
  // Longest words first, so "client response" is not read as a sentence about a client.
  let best: { key: string; rest: string; length: number } | null = null;
  for (const section of HEADINGS[format]) {
    for (const word of section.words) {
      if (!new RegExp(`^${escape(word)}(?![\\w])`, 'i').test(label)) continue;
      // A one-letter heading or a bare word counts only as a label ("S:", "Plan"), not a sentence.
      const wholeLabel = label === word;
      if (!wholeLabel && (word.length === 1 || !hasSeparator)) continue;
      if (!best || word.length > best.length) best = { key: section.key, rest: (cut?.[2] ?? '').trim(), length: word.length };
    }
  }
  return best && { key: best.key, rest: best.rest };
}

/** The documentation cut into its format's sections; without any heading, all of it is the first. */
export function splitDocumentation(format: NoteFormat, documentation: string): Record<string, string> {
  const keys = HEADINGS[format].map((section) => section.key);
  const parts: Record<string, string[]> = Object.fromEntries(keys.map((key) => [key, []]));
  let current: string | null = null;
  for (const line of documentation.split('\n')) {
    const heading = headingOf(format, line);
    if (heading) {
      current = heading.key;
      if (heading.rest) parts[current]!.push(heading.rest);
    } else if (current) {
      parts[current]!.push(line);
    } else if (line.trim()) {
      parts[keys[0]!]!.push(line);
    }
  }
  const found = documentation.split('\n').some((line) => headingOf(format, line));
  if (!found) return Object.fromEntries(keys.map((key, i) => [key, i === 0 ? documentation.trim() : '']));
  return Object.fromEntries(keys.map((key) => [key, parts[key]!.join('\n').trim()]));
}

/**
 * Today on the clinician's own calendar. The date of the UTC instant would file an evening
 * session west of Greenwich under tomorrow.
 */
export function sessionDate(now: Date, timeZone: string | null | undefined): string {
  const format = (zone: string | undefined) =>
    new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(now);
  try {
    return format(timeZone || undefined);
  } catch {
    return format(undefined);
  }
}
