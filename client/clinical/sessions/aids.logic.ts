import { phrase } from '../../core/i18n';
import { FORMATS, normaliseSections, type AllNotes, type NoteFormat, type Sections } from './note.logic';

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The note as one text: its written sections, joined by blank lines. */
export function flattenNote(sections: Sections): string {
  return Object.values(sections)
    .map((text) => text.trim())
    .filter(Boolean)
    .join('\n\n');
}

export interface TranscriptRow {
  id?: number;
  session_id?: number | null;
  source?: string | null;
  retention_mode?: string | null;
  retention_reason?: string | null;
  body?: string | null;
  deleted_at?: string | null;
}

export interface CheckSource {
  text: string;
  /** What the check says it compared against; empty when there was nothing. */
  type: string;
}

/**
 * What the note is checked against: this session's first kept transcript, else the drafting
 * inputs the workspace left in the note, else nothing.
 */
export function checkSource(
  transcripts: readonly TranscriptRow[],
  sessionId: number | null,
  workspace: Record<string, unknown>,
): CheckSource {
  const kept = transcripts.find(
    (row) =>
      sessionId !== null && row.session_id === sessionId && row.retention_mode === 'retained' && !row.deleted_at && str(row.body).trim(),
  );
  if (kept) return { text: str(kept.body), type: `retained ${str(kept.source) || 'upload'} transcript` };
  const snapshot = workspace.inputSnapshot;
  if (snapshot && typeof snapshot === 'object' && !Array.isArray(snapshot)) {
    const text = Object.values(snapshot as Record<string, unknown>)
      .map((value) => str(value).trim())
      .filter(Boolean)
      .join('\n\n');
    if (text) return { text, type: 'Workspace session source' };
  }
  return { text: '', type: '' };
}

export type CheckSeverity = 'fail' | 'warn' | 'pass';
export const severityOf = (value: unknown): CheckSeverity => (value === 'fail' ? 'fail' : value === 'warn' ? 'warn' : 'pass');
export const CHECK_MARKS: Record<CheckSeverity, string> = { fail: '✕', warn: '!', pass: '✓' };

export interface NoteCheckAnswer {
  summary?: string;
  fail_count?: number;
  warn_count?: number;
  grounding?: { source_provided?: boolean; provenance?: { type?: string } | null };
  checks?: { id?: string; severity?: string; title?: string; detail?: string }[];
}

// ---------------------------------------------------------------------------------------------
// Conversion

export type Verbosity = 'concise' | 'standard' | 'detailed';
export const VERBOSITIES: readonly { value: Verbosity; label: string; description: string }[] = [
  { value: 'concise', label: phrase('Concise'), description: phrase('Short, clinical shorthand') },
  { value: 'standard', label: phrase('Standard'), description: phrase('Professional') },
  { value: 'detailed', label: phrase('Detailed'), description: phrase('Thorough, court-ready') },
];

/** Formats a note can be converted into: every one but its own. */
export const conversionTargets = (own: NoteFormat): NoteFormat[] => FORMATS.filter((format) => format !== own);

/** The service's converted sections, read through the key normaliser (SOAP-shaped keys included). */
export function convertedSections(target: NoteFormat, answer: unknown): Sections | null {
  const converted = answer && typeof answer === 'object' ? (answer as { converted?: unknown }).converted : null;
  if (!converted || typeof converted !== 'object') return null;
  const sections = normaliseSections(target, converted);
  return Object.values(sections).some((text) => text.trim()) ? sections : null;
}

// ---------------------------------------------------------------------------------------------
// The analysis card

/**
 * Text made plain for a short summary. Dashes become " - ", markdown marks and list bullets go,
 * and line breaks become blanks. A list number goes only at the start of a line: a number inside
 * the text is a dose, a date or a score and stays.
 */
export function cleanSummaryText(text: string): string {
  return text
    .replace(/[\u2013\u2014]/g, ' - ')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/^\s*[-*+•]\s+/gm, '')
    .replace(/^\s*\d{1,2}[.)]\s+/gm, '')
    .replace(/(\*\*|__|\*|_|`)(?=\S)([^\n]*?\S)\1/g, '$2')
    .replace(/-{2,}/g, '')
    .replace(/[\u2018\u2019]/g, "'")
    .replace(/\s*\n\s*/g, ' ')
    .replace(/\s{2,}/g, ' ')
    .trim();
}

const PREAMBLE = [
  'below is',
  'flagging',
  'provisional',
  'based on the note',
  'should be confirmed',
  'important:',
  'why it fits',
  'suggested icd',
  'structured clinical',
  'please note',
  'the following',
  'this analysis',
  'diagnostic reasoning',
];
const looksLikePreamble = (sentence: string) => {
  const lower = sentence.toLowerCase();
  return PREAMBLE.some((words) => lower.includes(words)) || /\bcodes?\b.*\blisted\b/.test(lower);
};

// A letter, two digits, and optionally a point with more letters or digits (F41.1, Z63.0, F32.A).
const ICD_CODE = /\b[A-Z]\d{2}(?:\.[A-Z0-9]{1,4})?(?!\w|\.\w)/g;

/** The card of a stored analysis: up to 8 distinct codes it names and a short snippet. */
export function analysisCard(feedback: string): { codes: string[]; snippet: string } {
  const codes = [...new Set(feedback.match(ICD_CODE) ?? [])].slice(0, 8);
  // Headings end without a stop; each line is split on its own so a heading never joins a sentence.
  const sentences = feedback
    .split(/\n+/)
    .map(cleanSummaryText)
    .flatMap((line) => line.split(/(?<=[.!?])\s+/))
    .map((sentence) => sentence.trim())
    .filter((sentence) => sentence.length > 45 && !looksLikePreamble(sentence));
  const snippet = sentences.length ? sentences.slice(0, 3).join(' ') : cleanSummaryText(feedback).slice(0, 380);
  return { codes, snippet };
}

// ---------------------------------------------------------------------------------------------
// Dictation

const joinText = (...parts: string[]) =>
  parts
    .map((part) => part.trim())
    .filter(Boolean)
    .join('\n\n');

/**
 * Dictated sections (SOAP-shaped, or any spelling the key normaliser reads) merged into every
 * format. Dictation adds to what is written, after a blank line; it never replaces it. DAP has no
 * objective section, so there what was observed joins the data.
 */
export function mergeDictation(
  notes: AllNotes,
  dictated: Record<string, unknown>,
): { notes: AllNotes; added: Record<NoteFormat, Sections> } {
  const next = { ...notes };
  const added = {} as Record<NoteFormat, Sections>;
  for (const format of FORMATS) {
    const incoming = normaliseSections(format, dictated);
    if (format === 'DAP') {
      const objective = normaliseSections('SOAP', dictated).objective ?? '';
      incoming.subjective = joinText(incoming.subjective ?? '', objective);
    }
    const merged = { ...notes[format] };
    added[format] = {};
    for (const [key, text] of Object.entries(incoming)) {
      if (!text.trim()) continue;
      merged[key] = joinText(merged[key] ?? '', text);
      added[format][key] = text.trim();
    }
    next[format] = merged;
  }
  return { notes: next, added };
}

/** The style captures owed after a save: each dictated section of the saved format with its final text. */
export function styleCaptures(
  added: Sections,
  final: Sections,
  sessionId: number,
): { session_id: number; source: string; ai_draft: string; final_text: string }[] {
  return Object.entries(added)
    .filter(([, draft]) => draft.trim())
    .map(([key, draft]) => ({ session_id: sessionId, source: 'dictation', ai_draft: draft, final_text: final[key] ?? '' }));
}

/**
 * When a transcript is gone, as the editor should show it: a transcript kept only until signing
 * is deleted by the signature itself, even before the list is read again.
 */
export function transcriptDeletedAt(row: TranscriptRow, signedAt: string | null | undefined): string | null {
  if (row.deleted_at) return row.deleted_at;
  if (row.retention_mode === 'until_signed' && signedAt) return signedAt;
  return null;
}
