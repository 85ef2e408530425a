import { DateTime } from 'luxon';
import { badRequest, type Fields } from '../http.js';

/** The five note formats with their sections in display order: key, label, letter. */
export const NOTE_FORMATS = ['SOAP', 'BIRP', 'DAP', 'GIRP', 'DMH_SIR'] as const;
export type NoteFormat = (typeof NOTE_FORMATS)[number];
export const RECORD_FORMATS: readonly string[] = [...NOTE_FORMATS, 'INTAKE'];

interface Section {
  key: string;
  label: string;
  letter: string;
}
const s = (key: string, letter: string, label: string): Section => ({ key, letter, label });

export const SECTIONS: Record<NoteFormat, readonly Section[]> = {
  SOAP: [
    s('subjective', 'S', 'Subjective'),
    s('objective', 'O', 'Objective'),
    s('assessment', 'A', 'Assessment'),
    s('plan', 'P', 'Plan'),
  ],
  BIRP: [
    s('subjective', 'B', 'Behavior'),
    s('objective', 'I', 'Intervention'),
    s('assessment', 'R', 'Response'),
    s('plan', 'P', 'Plan'),
  ],
  DAP: [s('subjective', 'D', 'Data'), s('assessment', 'A', 'Assessment'), s('plan', 'P', 'Plan')],
  GIRP: [
    s('goals', 'G', 'Goals'),
    s('intervention', 'I', 'Intervention'),
    s('response', 'R', 'Response'),
    s('plan', 'P', 'Plan'),
  ],
  DMH_SIR: [
    s('situation', 'S', 'Situation / Presentation'),
    s('interventions', 'I', 'Interventions Used'),
    s('response', 'R', 'Client Response'),
    s('risk_safety', 'R', 'Risk / Safety Update'),
    s('functioning_medical_necessity', 'F', 'Functioning / Medical Necessity'),
    s('plan_homework', 'P', 'Plan / Homework / Next Steps'),
  ],
};

export const isNoteFormat = (value: string): value is NoteFormat => (NOTE_FORMATS as readonly string[]).includes(value);

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

export type Flat = { subjective: string; objective: string; assessment: string; plan: string };

/** The four flat columns every reader shows, from one format's sections. */
export function flatColumns(format: NoteFormat, sections: Fields): Flat {
  const get = (key: string) => str(sections[key]);
  switch (format) {
    case 'GIRP':
      return {
        subjective: get('goals'),
        objective: get('intervention'),
        assessment: get('response'),
        plan: get('plan'),
      };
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
      return {
        subjective: get('subjective'),
        objective: get('objective'),
        assessment: get('assessment'),
        plan: get('plan'),
      };
  }
}

/** The flat columns read back into one format's sections (older records without notes_json). */
export function sectionsFromFlat(format: NoteFormat, flat: Fields): Record<string, string> {
  const f = (key: string) => str(flat[key]);
  switch (format) {
    case 'GIRP':
      return { goals: f('subjective'), intervention: f('objective'), response: f('assessment'), plan: f('plan') };
    case 'DMH_SIR':
      return {
        situation: f('subjective'),
        interventions: f('objective'),
        response: f('assessment'),
        risk_safety: '',
        functioning_medical_necessity: '',
        plan_homework: f('plan'),
      };
    case 'DAP':
      return { subjective: f('subjective'), assessment: f('assessment'), plan: f('plan') };
    default:
      return { subjective: f('subjective'), objective: f('objective'), assessment: f('assessment'), plan: f('plan') };
  }
}

/** A line with each section's label, its text, and a blank line between sections. */
export function fullNote(format: NoteFormat, sections: Fields): string | null {
  const blocks = SECTIONS[format]
    .filter((section) => str(sections[section.key]).trim())
    .map((section) => `${section.label}\n${str(sections[section.key]).trim()}`);
  return blocks.length ? blocks.join('\n\n') : null;
}

export const MAX_SECTION = 60_000;
export const MAX_NOTES_JSON = 600_000;

/**
 * "notes_json" as sent: JSON text of an object whose format keys hold objects of texts, and a
 * free "WORKSPACE" object the editor round-trips. Stored as sent; refused when malformed so a
 * damaged draft never overwrites a good one.
 */
export function checkNotesJson(value: unknown): string | null {
  if (value === undefined || value === null || value === '') return null;
  if (typeof value !== 'string') throw badRequest('"notes_json" must be JSON text.');
  if (value.length > MAX_NOTES_JSON) throw badRequest('"notes_json" is too long.');
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    throw badRequest('"notes_json" must be JSON text.');
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed))
    throw badRequest('"notes_json" must be an object.');
  for (const [key, sections] of Object.entries(parsed as Fields)) {
    if (key === 'WORKSPACE') {
      if (sections !== null && (typeof sections !== 'object' || Array.isArray(sections))) {
        throw badRequest('"notes_json" WORKSPACE must be an object.');
      }
      continue;
    }
    if (!sections || typeof sections !== 'object' || Array.isArray(sections)) {
      throw badRequest(`"notes_json" ${key} must be an object of texts.`);
    }
    for (const text of Object.values(sections as Fields)) {
      if (typeof text !== 'string') throw badRequest(`"notes_json" ${key} must be an object of texts.`);
    }
  }
  return value;
}

/** The sections of a stored note's own format, for exports and signing checks. */
export function sectionsOf(record: Fields): { format: NoteFormat; sections: Fields } {
  const stored = str(record.note_format).toUpperCase();
  let notes: Fields = {};
  try {
    const parsed: unknown = JSON.parse(str(record.notes_json) || '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) notes = parsed as Fields;
  } catch {
    notes = {};
  }
  const workspace = (notes.WORKSPACE ?? {}) as Fields;
  const generated = str(workspace.generatedNoteFormat).toUpperCase();
  const format: NoteFormat = isNoteFormat(stored) ? stored : isNoteFormat(generated) ? generated : 'SOAP';
  const own = notes[format];
  if (own && typeof own === 'object' && Object.values(own as Fields).some((v) => str(v).trim())) {
    return { format, sections: own as Fields };
  }
  if (['subjective', 'objective', 'assessment', 'plan'].some((key) => str(notes[key]).trim())) {
    return { format, sections: sectionsFromFlat(format, notes) };
  }
  return { format, sections: sectionsFromFlat(format, record) };
}

/** True when a note has any text a signature could stand behind. */
export function hasContent(record: Fields): boolean {
  const { sections } = sectionsOf(record);
  return (
    Object.values(sections).some((v) => str(v).trim()) ||
    ['subjective', 'objective', 'assessment', 'plan'].some((key) => str(record[key]).trim())
  );
}

const RULE = (char: string) => char.repeat(56);

/** Wraps to 52 columns with a 4-blank indent; paragraphs stay, a longer word stands alone. */
export function wrapText(text: string, width = 52, indent = '    '): string[] {
  const lines: string[] = [];
  for (const paragraph of text.replace(/\r\n?/g, '\n').split('\n')) {
    const words = paragraph.split(/\s+/).filter(Boolean);
    if (!words.length) {
      lines.push('');
      continue;
    }
    let line = '';
    for (const word of words) {
      if (!line) line = word;
      else if (line.length + 1 + word.length <= width) line += ` ${word}`;
      else {
        lines.push(indent + line);
        line = word;
      }
    }
    if (line) lines.push(indent + line);
  }
  return lines;
}

/** An instant as a person reads it: the clinician's own zone, named. */
function readable(iso: unknown, zone: string): string {
  const at = typeof iso === 'string' ? DateTime.fromISO(iso, { zone: 'utc' }) : null;
  return at?.isValid ? at.setZone(zone).setLocale('en-US').toFormat("LLL d, yyyy 'at' h:mm a ZZZZ") : '';
}

const signer = (name: unknown, credentials: unknown) =>
  [str(name) || 'the clinician', str(credentials)].filter(Boolean).join(', ');

/**
 * What a note's export says of its standing: who signed it and when, the co-signature, or that it
 * is a draft. A draft must never pass for a signed record.
 */
export function signatureLines(record: Fields, zone: string): string[] {
  if (!str(record.signed_at)) return ['  DRAFT: NOT SIGNED. This note is not part of the signed record.'];
  const lines = [
    `  Signed electronically by ${signer(record.signed_by_name, record.signed_by_credentials)} on ${readable(record.signed_at, zone)}.`,
  ];
  const status = str(record.cosign_status);
  if (status === 'cosigned')
    lines.push(
      `  Co-signed by ${signer(record.cosigned_by_name, record.cosigned_by_credentials)} on ${readable(record.cosigned_at, zone)}.`,
    );
  else if (status === 'pending')
    lines.push(
      `  Co-signature pending${str(record.pending_cosigner_name) ? ` from ${str(record.pending_cosigner_name)}` : ''}.`,
    );
  return lines;
}

/** The plain-text export of notes, newest first. Every value is inserted as text. */
export function textExport(
  input: { patientName: string; therapistName: string; exportedAt: string; zone: string },
  sessions: readonly Fields[],
): string {
  const out = [
    RULE('═'),
    '  CLINICAL NOTES EXPORT',
    '  Confidential Clinical Documentation',
    RULE('═'),
    `  Patient: ${input.patientName}`,
    `  Therapist: ${input.therapistName}`,
    `  Exported: ${readable(input.exportedAt, input.zone)}`,
    `  Total Sessions: ${sessions.length}`,
    '',
  ];
  for (const record of sessions) {
    const { format, sections } = sectionsOf(record);
    const duration = Number(record.duration_minutes);
    out.push(`  SESSION: ${str(record.session_date) || 'undated'}`);
    if (!str(record.signed_at)) out.push('  DRAFT: NOT SIGNED');
    out.push(
      `  Format: ${format === 'DMH_SIR' ? 'DMH SIR' : format}${Number.isFinite(duration) && duration > 0 ? `  |  Duration: ${duration} min` : ''}`,
    );
    out.push(RULE('─'));
    for (const section of SECTIONS[format]) {
      const body = str(sections[section.key]).trim();
      if (!body) continue;
      out.push(`  [${section.letter}] ${section.label.toUpperCase()}:`, ...wrapText(body), '');
    }
    if (str(record.icd10_codes).trim()) out.push(`  ICD-10: ${str(record.icd10_codes).trim()}`);
    if (str(record.cpt_code).trim()) out.push(`  CPT: ${str(record.cpt_code).trim()}`);
    const amendments = Array.isArray(record.amendments) ? (record.amendments as Fields[]) : [];
    for (const amendment of amendments) {
      out.push(
        `  Amendment, ${readable(amendment.created_at, input.zone)}, ${str(amendment.author_name)}:`,
        ...wrapText(str(amendment.amendment_text)),
      );
    }
    out.push(RULE('─'), ...signatureLines(record, input.zone), RULE('─'), '');
  }
  out.push('  Generated by Nuvo', '  This document contains confidential clinical information.', '');
  return out.join('\n');
}
