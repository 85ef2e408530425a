import type { Fields } from '../http.js';

/**
 * Deterministic stand-ins for the note editor's AI aids, built only from the note's own words,
 * so the editor and its tests behave the same on every machine.
 */

interface RiskPhrase {
  id: string;
  label: string;
  nudge: string;
  phrases: readonly string[];
}

const SUICIDE_NUDGE = 'Consider a structured suicide risk assessment (SAFE-T / C-SSRS) and review the safety plan.';
export const RISK_TABLE: readonly RiskPhrase[] = [
  {
    id: 'suicidal_ideation',
    label: 'Suicidal ideation',
    nudge: SUICIDE_NUDGE,
    phrases: [
      'suicidal',
      'suicide',
      'kill myself',
      'killing myself',
      'end my life',
      'ending my life',
      'want to die',
      'wants to die',
      'wanted to die',
      'better off dead',
      'no reason to live',
      "don't want to live",
      'do not want to live',
      'not want to be here',
      'take my own life',
      'SI',
    ],
  },
  {
    id: 'self_harm',
    label: 'Self-harm',
    nudge: 'Ask about recent self-injury, method and medical need; consider the self-injury tool.',
    phrases: ['self-harm', 'self harm', 'cutting', 'cut myself', 'burned myself', 'hurt myself', 'self-injury', 'NSSI'],
  },
  {
    id: 'overdose',
    label: 'Overdose or lethal means',
    nudge: 'Ask about access to lethal means (medications, firearms) and counsel on safe storage.',
    phrases: ['overdose', 'overdosed', 'stockpiling', 'pills saved', 'gun', 'firearm', 'rope'],
  },
  {
    id: 'harm_to_others',
    label: 'Harm to others',
    nudge: 'Assess homicidal ideation, intent and an identifiable victim; review duty-to-warn obligations.',
    phrases: ['homicidal', 'kill him', 'kill her', 'kill them', 'hurt someone', 'HI'],
  },
  {
    id: 'abuse',
    label: 'Abuse or domestic violence',
    nudge: 'Check the client’s safety at home and any mandated reporting duty.',
    phrases: ['abuse', 'abused', 'hits me', 'hit me', 'domestic violence', 'DV', 'choked'],
  },
  {
    id: 'hopelessness',
    label: 'Hopelessness',
    nudge: 'Hopelessness raises suicide risk: ask directly about thoughts of death.',
    phrases: ['hopeless', 'hopelessness', 'no way out', 'give up on everything', 'burden to everyone'],
  },
];

/** Words right before a phrase that state its absence ("denies SI", "no self-harm"). */
const NEGATIONS = new Set(['denies', 'denied', 'deny', 'no', 'not', 'without', 'never']);

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function phrasePattern(phrase: string): RegExp {
  const body = escape(phrase).replace(/'/g, "['’]").replace(/ /g, '\\s+');
  // Acronyms match in capitals only; "si" in Spanish text or "hi" as a greeting is not risk.
  const flags = phrase === phrase.toUpperCase() && /^[A-Z]+$/.test(phrase) ? 'gu' : 'giu';
  return new RegExp(`(?<![\\p{L}\\p{N}])${body}(?![\\p{L}\\p{N}])`, flags);
}

const PATTERNS = RISK_TABLE.map((risk) => ({ risk, patterns: risk.phrases.map(phrasePattern) }));

function negated(text: string, index: number): boolean {
  // Only the same clause counts: "Denies SI. Later said she wants to die" is not negated.
  const clause =
    text
      .slice(Math.max(0, index - 60), index)
      .split(/[.;:!?,\n]/)
      .at(-1) ?? '';
  const words = clause
    .toLowerCase()
    .split(/[^\p{L}]+/u)
    .filter(Boolean);
  return words.slice(-2).some((word) => NEGATIONS.has(word));
}

function snippetAt(text: string, index: number, length: number): string {
  const start = Math.max(0, index - 40);
  const end = Math.min(text.length, index + length + 40);
  return text.slice(start, end).replace(/\s+/g, ' ').trim();
}

/** Each risk at most once, at its first unnegated mention, on word boundaries. */
export function riskScan(text: string): Fields[] {
  const risks: Fields[] = [];
  for (const { risk, patterns } of PATTERNS) {
    let first: { index: number; length: number } | null = null;
    for (const pattern of patterns) {
      pattern.lastIndex = 0;
      for (const match of text.matchAll(pattern)) {
        if (negated(text, match.index)) continue;
        if (!first || match.index < first.index) first = { index: match.index, length: match[0].length };
        break;
      }
    }
    if (first)
      risks.push({
        id: risk.id,
        label: risk.label,
        nudge: risk.nudge,
        snippet: snippetAt(text, first.index, first.length),
      });
  }
  return risks;
}

/**
 * Ghost text from the note's own words: a half-typed word is finished with the most frequent
 * longer word it begins; after a blank, the words that followed the last word's earlier use.
 */
export function autocomplete(textBefore: string): string {
  const words = textBefore.match(/[\p{L}\p{N}'’-]+/gu) ?? [];
  if (words.length < 2) return '';
  const endsInWord = /[\p{L}\p{N}'’-]$/u.test(textBefore);
  if (endsInWord) {
    const prefix = words.at(-1)!;
    if (prefix.length < 2) return '';
    const counts = new Map<string, number>();
    for (const word of words.slice(0, -1)) {
      if (word.length > prefix.length && word.toLowerCase().startsWith(prefix.toLowerCase())) {
        counts.set(word, (counts.get(word) ?? 0) + 1);
      }
    }
    const best = [...counts].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))[0];
    return best ? best[0].slice(prefix.length) : '';
  }
  const last = words.at(-1)!.toLowerCase();
  for (let i = words.length - 2; i >= 0; i -= 1) {
    if (words[i]!.toLowerCase() === last && i + 1 < words.length - 1) {
      return words.slice(i + 1, Math.min(i + 5, words.length - 1)).join(' ');
    }
  }
  return '';
}

export const CPT_LABELS: Record<string, string> = {
  '90791': 'Psychiatric diagnostic evaluation',
  '90853': 'Group psychotherapy',
  '90847': 'Family/couple therapy with patient',
  '90832': '30 min individual psychotherapy',
  '90834': '45 min individual psychotherapy',
  '90837': '60 min individual psychotherapy',
};

/** The service code for a note: intake, then the kind of client, then the minutes. */
export function suggestCpt(input: { noteFormat: string; clientType: string; durationMinutes: number }): string {
  if (input.noteFormat.toUpperCase() === 'INTAKE') return '90791';
  const kind = input.clientType.toLowerCase();
  if (kind === 'group') return '90853';
  if (kind === 'couple' || kind === 'family') return '90847';
  const minutes = Number.isFinite(input.durationMinutes) ? input.durationMinutes : 0;
  if (minutes < 38) return '90832';
  if (minutes < 53) return '90834';
  return '90837';
}

const ICD_KEYWORDS: readonly { code: string; label: string; words: readonly string[] }[] = [
  {
    code: 'F32.A',
    label: 'Depression, unspecified',
    words: ['depressed', 'depression', 'depressive', 'anhedonia', 'low mood'],
  },
  {
    code: 'F41.1',
    label: 'Generalized anxiety disorder',
    words: ['anxiety', 'anxious', 'worry', 'worries', 'worrying'],
  },
  { code: 'F41.0', label: 'Panic disorder', words: ['panic', 'panic attack', 'panic attacks'] },
  {
    code: 'F43.10',
    label: 'Post-traumatic stress disorder, unspecified',
    words: ['ptsd', 'trauma', 'flashback', 'flashbacks', 'nightmares'],
  },
  {
    code: 'F43.23',
    label: 'Adjustment disorder with mixed anxiety and depressed mood',
    words: ['adjustment', 'transition', 'divorce', 'relocation'],
  },
  {
    code: 'F42.2',
    label: 'Mixed obsessional thoughts and acts',
    words: ['ocd', 'obsessive', 'compulsive', 'compulsions', 'checking rituals'],
  },
  { code: 'F90.2', label: 'ADHD, combined type', words: ['adhd', 'inattention', 'hyperactivity', 'impulsivity'] },
  { code: 'F10.20', label: 'Alcohol dependence, uncomplicated', words: ['alcohol', 'drinking', 'drinks'] },
  { code: 'G47.00', label: 'Insomnia, unspecified', words: ['insomnia', 'sleep onset', "can't sleep", 'cannot sleep'] },
  {
    code: 'F43.21',
    label: 'Adjustment disorder with depressed mood (grief)',
    words: ['grief', 'bereavement', 'grieving'],
  },
  {
    code: 'Z63.0',
    label: 'Problems in relationship with spouse or partner',
    words: ['marital', 'partner conflict', 'couple conflict'],
  },
];

const ICD_PATTERNS = ICD_KEYWORDS.map((entry) => ({ entry, patterns: entry.words.map(phrasePattern) }));

export function suggestCodes(input: {
  noteText: string;
  clientType: string;
  durationMinutes: number;
  noteFormat: string;
}): Fields {
  const icd10: Fields[] = [];
  for (const { entry, patterns } of ICD_PATTERNS) {
    for (const pattern of patterns) {
      pattern.lastIndex = 0;
      const match = pattern.exec(input.noteText);
      if (match && !negated(input.noteText, match.index)) {
        icd10.push({ code: entry.code, label: entry.label, rationale: `The note mentions “${match[0]}”.` });
        break;
      }
    }
  }
  const cpt = suggestCpt(input);
  return { source: 'keyword', icd10: icd10.slice(0, 6), cpt_code: cpt, cpt_label: CPT_LABELS[cpt] };
}
