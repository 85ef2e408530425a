import { instrumentById, INSTRUMENTS, maxScore, severityFor } from '../assessments/scoring.js';
import { writtenDay } from '../shared/clinicianDay.js';

/**
 * Reading a chart out of outside records without a model: only the record's own words are used,
 * so nothing is made up. Labelled lines ("Medications: sertraline 50 mg") are read by their label;
 * other sentences are sorted by the words they carry. The same reader checks what a model
 * answers, so a model's draft meets the same shape and ranges as the stand-in's.
 */

export const FIELD_KEYS = [
  'firstName',
  'lastName',
  'displayName',
  'gender',
  'phone',
  'email',
  'caseType',
  'ageRange',
  'referralSource',
  'livingSituation',
  'presentingProblem',
  'mentalHealthHistory',
  'medicalHistory',
  'medications',
  'diagnoses',
  'substanceUse',
  'riskScreening',
  'familySocialHistory',
  'traumaHistory',
  'mentalStatusObservations',
  'strengthsProtectiveFactors',
  'functionalImpairments',
  'treatmentGoal',
] as const;
export type FieldKey = (typeof FIELD_KEYS)[number];
export type DraftFields = Partial<Record<FieldKey, string>>;

export const SECTION_KEYS = [
  'presentingConcerns',
  'clientOverview',
  'historyContext',
  'riskAndSafety',
  'clinicalObservations',
  'strengthsAndGoals',
] as const;
export type SectionKey = (typeof SECTION_KEYS)[number];
export type DraftSections = Partial<Record<SectionKey, string>>;

export interface FoundScore {
  instrument: string;
  template_type: string;
  total_score: number | null;
  max_score: number | null;
  severity_label: string | null;
  /** YYYY-MM-DD when the record says when; null when it does not (never guessed). */
  administered_at: string | null;
  notes: string;
  supported: boolean;
}

export interface ChartDraft {
  fields: DraftFields;
  draftSections: DraftSections;
  assessments: FoundScore[];
  client_name_suggestion: string;
  extractedText: string;
  sourceName: string;
}

export interface Analysis {
  name: string;
  doc_type: string;
  facts: string;
  client_name_hint: string;
  assessments: FoundScore[];
}

/** Fields that hold one value; a second document never adds a second phone or name. */
const SINGLE: ReadonlySet<FieldKey> = new Set([
  'firstName',
  'lastName',
  'displayName',
  'gender',
  'phone',
  'email',
  'caseType',
  'ageRange',
]);

const MAX_FIELD = 4000;

/** Labels as intake forms write them, lower case, without the colon. */
const LABELS: [RegExp, FieldKey | 'name'][] = [
  [/^(?:client|patient|full|legal|preferred)?\s*name$|^client$|^patient$/, 'name'],
  [/^first name$/, 'firstName'],
  [/^(?:last|family|sur) ?name$/, 'lastName'],
  [/^(?:gender|sex|gender identity)$/, 'gender'],
  [/^(?:phone|cell|mobile|telephone|phone number)$/, 'phone'],
  [/^e-?mail(?: address)?$/, 'email'],
  [/^(?:case type|client type|service type)$/, 'caseType'],
  [/^(?:age|age range)$/, 'ageRange'],
  [/^(?:referral|referral source|referred by|source of referral)$/, 'referralSource'],
  [/^(?:living situation|lives with|housing|living arrangement)$/, 'livingSituation'],
  [
    /^(?:presenting (?:problem|concerns?|issues?)|chief complaint|reason for (?:referral|visit|seeking services)|concerns?)$/,
    'presentingProblem',
  ],
  [
    /^(?:(?:mental health|psychiatric|psych|treatment|clinical) history|history|prior treatment)$/,
    'mentalHealthHistory',
  ],
  [/^(?:medical history|medical|health history|physical health)$/, 'medicalHistory'],
  [/^(?:medications?|meds|current medications?|prescriptions?)$/, 'medications'],
  [/^(?:diagnos[ie]s|dx|diagnostic impression|provisional diagnosis|working diagnosis)$/, 'diagnoses'],
  [/^(?:substance use|substances|alcohol(?: and drug)? use|drug use|alcohol\/drugs)$/, 'substanceUse'],
  [/^(?:risk|risk screening|risk assessment|safety|suicide risk|si\/hi|risk and safety)$/, 'riskScreening'],
  [
    /^(?:family history|social history|family\/social history|family and social history|family)$/,
    'familySocialHistory',
  ],
  [/^(?:trauma|trauma history)$/, 'traumaHistory'],
  [/^(?:mental status|mse|mental status exam|observations|presentation)$/, 'mentalStatusObservations'],
  [
    /^(?:strengths|protective factors|strengths\/protective factors|strengths and protective factors)$/,
    'strengthsProtectiveFactors',
  ],
  [/^(?:functional impairments?|functioning|impairments?|impact on functioning)$/, 'functionalImpairments'],
  [/^(?:goals?|treatment goals?|client goals?|plan)$/, 'treatmentGoal'],
];

const MSE_LABEL =
  /^(?:appearance|attitude|behaviou?r|psychomotor(?: activity)?|speech|affect|mood|thought (?:process|content)|orientation|insight|judge?ment)$/;

/** Unlabelled sentences, by the words that say what they are about; first match wins. */
const TOPICS: [RegExp, FieldKey][] = [
  [
    /\b(suicid|self[- ]harm|self[- ]injur|homicid|safety plan|\bSI\b|\bHI\b|overdose|cutting|means restriction)/i,
    'riskScreening',
  ],
  [/\b(diagnos|F\d{2}\.\d|ICD)/i, 'diagnoses'],
  [
    /\b(\d+(?:\.\d+)? ?mg\b|medication|prescribed|sertraline|fluoxetine|escitalopram|bupropion|quetiapine|lithium|lamotrigine|aripiprazole|trazodone|venlafaxine)/i,
    'medications',
  ],
  [
    /\b(alcohol|drinks?|drinking|cannabis|marijuana|opioid|cocaine|meth|vap(?:e|ing)|substance|sober|sobriety)/i,
    'substanceUse',
  ],
  [/\b(abuse[ds]?|assault|trauma|witnessed|accident|violence)/i, 'traumaHistory'],
  [
    /\b(hospitali[sz]|inpatient|previous(?:ly)? (?:treated|therapy|counsel)|prior (?:therapy|treatment|episode)|history of)/i,
    'mentalHealthHistory',
  ],
  [
    /\b(asthma|diabetes|hypertension|thyroid|migraine|pregnan|chronic pain|surgery|seizure|PCP|primary care)/i,
    'medicalHistory',
  ],
  [/\b(lives with|living with|apartment|homeless|shelter|roommate)/i, 'livingSituation'],
  [
    /\b(mother|father|parents?|sibling|brother|sister|married|divorced|partner|spouse|children|daughter|son)\b/i,
    'familySocialHistory',
  ],
  [
    /\b(affect|mood (?:was|appeared)|oriented|speech|eye contact|thought process|insight|judg(?:e)?ment|appeared)/i,
    'mentalStatusObservations',
  ],
  [/\b(strength|support(?:ive)?|resilien|motivated|coping|faith|protective)/i, 'strengthsProtectiveFactors'],
  [
    /\b(unable to work|missed work|missing work|school attendance|isolat|struggl(?:es|ing) to|difficulty (?:with|completing)|impair)/i,
    'functionalImpairments',
  ],
  [/\b(goal|would like to|wants to|hopes to)/i, 'treatmentGoal'],
  [/\b(referred by|referral from)/i, 'referralSource'],
  [
    /\b(reports?|presents? with|complain|struggl|anxiety|anxious|depress|panic|low mood|sleep|worry|grief|anger)/i,
    'presentingProblem',
  ],
];

/** Instruments the record may name that this system does not score; listed, never imported. */
const OTHER_INSTRUMENTS = ['BDI-II', 'BAI', 'EPDS', 'DAST-10', 'DASS-21', 'K10', 'MoCA', 'MMSE', 'CAGE', 'ORS', 'SRS'];

interface InstrumentPattern {
  pattern: RegExp;
  id: string | null;
  name: string;
}

/** "PHQ-9", "PHQ 9" and "PHQ9" all name the same instrument. */
const alias = (name: string) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\\?-|\s+/g, '[-\\s]?');

const INSTRUMENT_PATTERNS: InstrumentPattern[] = [
  ...INSTRUMENTS.filter((instrument) => instrument.id !== 'lap-md').map((instrument) => ({
    pattern: new RegExp(
      `(?<![A-Za-z0-9])(?:${[instrument.name, instrument.id].map(alias).join('|')})(?![A-Za-z0-9])`,
      'gi',
    ),
    id: instrument.id,
    name: instrument.name,
  })),
  ...OTHER_INSTRUMENTS.map((name) => ({
    pattern: new RegExp(`(?<![A-Za-z0-9])${alias(name)}(?![A-Za-z0-9])`, 'gi'),
    id: null,
    name,
  })),
];

const clean = (value: string) => value.replace(/\s+/g, ' ').trim();

function isoDate(year: number, month: number, day: number): string | null {
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** The first calendar date written in the text (ISO, or US month/day/year), else null. */
export function firstDate(text: string): string | null {
  const iso = /(?<!\d)(\d{4})-(\d{2})-(\d{2})(?!\d)/.exec(text);
  if (iso) return isoDate(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const us = /(?<!\d)(\d{1,2})\/(\d{1,2})\/(\d{4}|\d{2})(?!\d)/.exec(text);
  if (!us) return null;
  const year = Number(us[3]) < 100 ? 2000 + Number(us[3]) : Number(us[3]);
  return isoDate(year, Number(us[1]), Number(us[2]));
}

/** Checks one score against the instrument library; the library, not the record, says what is supported. */
export function checkedScore(raw: {
  instrument: string;
  template_type?: string | null;
  total_score: number | null;
  administered_at?: string | null;
  notes?: string;
}): FoundScore {
  const id = (raw.template_type ?? '').toLowerCase();
  const instrument =
    instrumentById(id) ??
    INSTRUMENTS.find(
      (one) => one.name.toLowerCase() === raw.instrument.toLowerCase() || one.id === raw.instrument.toLowerCase(),
    );
  const total = typeof raw.total_score === 'number' && Number.isFinite(raw.total_score) ? raw.total_score : null;
  const max = instrument ? maxScore(instrument) : null;
  const inRange = total !== null && max !== null && total >= 0 && total <= max;
  const date = raw.administered_at && /^\d{4}-\d{2}-\d{2}$/.test(raw.administered_at) ? raw.administered_at : null;
  return {
    instrument: instrument?.name ?? clean(raw.instrument).slice(0, 80),
    template_type: instrument?.id ?? id.replace(/[^a-z0-9-]/g, '').slice(0, 40),
    total_score: total,
    max_score: max,
    severity_label: instrument && inRange ? (severityFor(instrument, total)?.label ?? null) : null,
    administered_at: date,
    notes: clean(raw.notes ?? '').slice(0, 500),
    // A score outside the instrument's range is listed but cannot be imported as that instrument.
    supported: Boolean(instrument) && (total === null || inRange),
  };
}

/** Scores written as "PHQ-9: 14", "GAD-7 score of 9/21 (03/02/2025)", "PCL-5 total = 41". */
export function findScores(text: string): FoundScore[] {
  const found: FoundScore[] = [];
  const seen = new Set<string>();
  for (const line of text.split(/\n/)) {
    const onLine: { at: number; score: FoundScore }[] = [];
    for (const { pattern, id, name } of INSTRUMENT_PATTERNS) {
      pattern.lastIndex = 0;
      for (let match = pattern.exec(line); match; match = pattern.exec(line)) {
        const after = line.slice(match.index + match[0].length, match.index + match[0].length + 60);
        // Item answers ("PHQ-9 item 9: 1") are not totals.
        const score = /^(?![^0-9\n]*\bitem\b)[^0-9\n]{0,30}?(\d{1,3})(?:\s*\/\s*(\d{1,3}))?/i.exec(after);
        if (!score) continue;
        const key = `${name}|${score[1]}`;
        if (seen.has(key)) continue;
        seen.add(key);
        onLine.push({
          at: match.index,
          score: checkedScore({
            instrument: name,
            template_type: id ?? name.toLowerCase(),
            total_score: Number(score[1]),
            // The date written with this score, never one from a neighbouring score on the line.
            administered_at: firstDate(line.slice(match.index, match.index + 80).split(/[.;]\s+(?=\D)/)[0] ?? ''),
            notes: '',
          }),
        });
      }
    }
    found.push(...onLine.sort((a, b) => a.at - b.at).map((entry) => entry.score));
  }
  return found;
}

export function ageRangeOf(value: string): string {
  const age = /(\d{1,3})/.exec(value);
  if (!age) return clean(value).slice(0, 20);
  const years = Number(age[1]);
  if (years < 13) return 'Child';
  if (years < 18) return '13-17';
  if (years < 26) return '18-25';
  const decade = Math.floor(years / 10) * 10;
  return years >= 65 ? '65+' : `${decade}-${decade + 9}`;
}

function setName(fields: DraftFields, value: string): void {
  const name = clean(value).replace(/[,;]+$/, '');
  if (!name || fields.displayName) return;
  fields.displayName = name.slice(0, 200);
  const words = name.split(' ');
  if (words.length >= 2 && words.every((word) => /^[\p{Lu}][\p{L}'-]*$/u.test(word))) {
    fields.firstName ??= words[0];
    fields.lastName ??= words.slice(1).join(' ');
  }
}

function add(fields: DraftFields, key: FieldKey, value: string): void {
  const text = clean(value);
  if (!text) return;
  if (SINGLE.has(key)) {
    fields[key] ??= text.slice(0, 254);
    return;
  }
  const current = fields[key];
  if (current?.toLowerCase().includes(text.toLowerCase())) return;
  fields[key] = (current ? `${current} ${text}` : text).slice(0, MAX_FIELD);
}

/** The chart fields a record's own words give, and the name it uses for the client. */
export function readFields(text: string): DraftFields {
  const fields: DraftFields = {};
  let current: FieldKey | null = null;
  for (const rawLine of text.replace(/\r\n?/g, '\n').split('\n')) {
    const line = rawLine.trim();
    if (!line || /^=+ .* =+$/.test(line)) {
      current = null;
      continue;
    }
    // Checklist rows are read as ticked or not by the intake reader; an unticked box is no concern.
    if (/^(?:\[[ xX✓✔]?\]|\([ xX]?\)|[☐☒☑✓✔✅])\s*\S/u.test(line)) continue;
    const labelled = /^([A-Za-z][A-Za-z /&-]{1,40}?)\s*:\s*(.*)$/.exec(line);
    const label = labelled
      ? LABELS.find(([pattern]) => pattern.test((labelled[1] ?? '').trim().toLowerCase()))
      : undefined;
    // "Mood: anxious" is an observation, not a concern; its label keeps it readable on the chart.
    if (labelled && !label && MSE_LABEL.test((labelled[1] ?? '').trim().toLowerCase())) {
      add(fields, 'mentalStatusObservations', line);
      current = null;
      continue;
    }
    if (labelled && label) {
      const value = labelled[2] ?? '';
      const key = label[1];
      current = null;
      if (key === 'name') setName(fields, value);
      else if (key === 'ageRange') add(fields, key, ageRangeOf(value));
      else {
        add(fields, key, value);
        // A heading with its text on the following lines ("History:" then a paragraph).
        if (!value.trim() && !SINGLE.has(key)) current = key;
      }
      continue;
    }
    if (current) {
      add(fields, current, line);
      continue;
    }
    for (const sentence of line.split(/(?<=[.!?])\s+(?=[A-Z[])/)) {
      const named =
        /^((?:[\p{Lu}][\p{L}'-]+\s){0,2}[\p{Lu}][\p{L}'-]+|\[NAME\]|[A-Z]\.\s?[A-Z]\.) is an? (\d{1,3})[- ]year[- ]old\b(?:\s+(\w+))?/u.exec(
          sentence,
        );
      if (named) {
        setName(fields, named[1] ?? '');
        add(fields, 'ageRange', ageRangeOf(named[2] ?? ''));
        const word = (named[3] ?? '').toLowerCase();
        const gender = /^(woman|female|girl)$/.test(word)
          ? 'Female'
          : /^(man|male|boy)$/.test(word)
            ? 'Male'
            : /^(nonbinary|non-binary)$/.test(word)
              ? 'Nonbinary'
              : '';
        if (gender) add(fields, 'gender', gender);
      }
      const topic = TOPICS.find(([pattern]) => pattern.test(sentence));
      if (topic) add(fields, topic[1], sentence);
    }
  }
  return fields;
}

/** The narrative sections, built from the fields so each says only what the record said. */
export function sectionsOf(fields: DraftFields): DraftSections {
  const join = (...parts: (string | undefined)[]) => parts.filter((part) => part && part.trim()).join('\n\n');
  const overview = [
    fields.ageRange ? `Age range: ${fields.ageRange}.` : '',
    fields.referralSource ? `Referral: ${fields.referralSource}` : '',
    fields.diagnoses ? `Diagnoses noted in the record: ${fields.diagnoses}` : '',
  ]
    .filter(Boolean)
    .join(' ');
  return {
    presentingConcerns: fields.presentingProblem ?? '',
    clientOverview: overview,
    historyContext: join(
      fields.mentalHealthHistory,
      fields.medicalHistory,
      fields.familySocialHistory,
      fields.traumaHistory,
    ),
    riskAndSafety: fields.riskScreening ?? '',
    clinicalObservations: join(fields.mentalStatusObservations, fields.functionalImpairments),
    strengthsAndGoals: join(fields.strengthsProtectiveFactors, fields.treatmentGoal),
  };
}

/** What kind of record a document is, from its own words. */
export function docTypeOf(name: string, text: string): string {
  const words = `${name}\n${text.slice(0, 4000)}`.toLowerCase();
  if (/\b(intake|biopsychosocial|initial assessment|admission)\b/.test(words)) return 'intake';
  if (/\b(communication log|phone log|contact log|message log|called|voicemail)\b/.test(words))
    return 'communication_log';
  if (INSTRUMENT_PATTERNS.some(({ pattern }) => ((pattern.lastIndex = 0), pattern.test(words))) && /score/.test(words))
    return 'assessment';
  if (/\b(information sheet|demographic|contact information|emergency contact)\b/.test(words))
    return 'information_sheet';
  if (/\b(progress note|session note|soap|dap)\b/.test(words)) return 'progress_note';
  return 'other';
}

/** A document reduced to its facts: one labelled line per field, then the scores. */
export function factsText(fields: DraftFields): string {
  return FIELD_KEYS.filter((key) => fields[key])
    .map((key) => `${FIELD_LABELS[key]}: ${fields[key] ?? ''}`)
    .join('\n');
}

/** Labels the fact lines use; each one is read back by `readFields`. */
const FIELD_LABELS: Record<FieldKey, string> = {
  firstName: 'First name',
  lastName: 'Last name',
  displayName: 'Name',
  gender: 'Gender',
  phone: 'Phone',
  email: 'Email',
  caseType: 'Case type',
  ageRange: 'Age range',
  referralSource: 'Referral source',
  livingSituation: 'Living situation',
  presentingProblem: 'Presenting problem',
  mentalHealthHistory: 'Mental health history',
  medicalHistory: 'Medical history',
  medications: 'Medications',
  diagnoses: 'Diagnoses',
  substanceUse: 'Substance use',
  riskScreening: 'Risk screening',
  familySocialHistory: 'Family and social history',
  traumaHistory: 'Trauma history',
  mentalStatusObservations: 'Mental status',
  strengthsProtectiveFactors: 'Strengths and protective factors',
  functionalImpairments: 'Functional impairments',
  treatmentGoal: 'Treatment goals',
};

export function analyzeDocument(name: string, text: string): Analysis {
  const fields = readFields(text);
  return {
    name,
    doc_type: docTypeOf(name, text),
    facts: factsText(fields),
    client_name_hint: fields.displayName ?? '',
    assessments: findScores(text),
  };
}

function sameScore(a: FoundScore, b: FoundScore): boolean {
  return (
    a.template_type === b.template_type && a.total_score === b.total_score && a.administered_at === b.administered_at
  );
}

/** One draft from several documents: single values from the first that has them, texts joined once. */
export function aggregate(
  analyses: readonly Analysis[],
  documents: readonly { name: string; text: string }[],
): ChartDraft {
  const fields: DraftFields = {};
  const assessments: FoundScore[] = [];
  const addScores = (scores: readonly FoundScore[]) => {
    for (const score of scores) if (!assessments.some((seen) => sameScore(seen, score))) assessments.push(score);
  };
  const merge = (more: DraftFields) => {
    for (const key of FIELD_KEYS) if (more[key]) add(fields, key, more[key] ?? '');
  };
  let hint = '';
  for (const analysis of analyses) {
    merge(readFields(analysis.facts));
    addScores(analysis.assessments);
    hint ||= analysis.client_name_hint;
  }
  for (const document of documents) {
    merge(readFields(document.text));
    addScores(findScores(document.text));
  }
  if (!fields.displayName && hint) setName(fields, hint);
  return {
    fields,
    draftSections: sectionsOf(fields),
    assessments,
    client_name_suggestion: fields.displayName ?? hint,
    extractedText: [
      ...analyses.map((analysis) => `===== ${analysis.name} =====\n${analysis.facts}`),
      ...documents.map((document) => `===== ${document.name} =====\n${document.text.slice(0, 6000)}`),
    ].join('\n\n'),
    sourceName:
      analyses.length + documents.length === 1 ? (analyses[0]?.name ?? documents[0]?.name ?? '') : 'documents',
  };
}

/** The draft of one pasted text. */
export function draftFromText(text: string, sourceName: string): ChartDraft {
  const fields = readFields(text);
  return {
    fields,
    draftSections: sectionsOf(fields),
    assessments: findScores(text),
    client_name_suggestion: fields.displayName ?? '',
    extractedText: text,
    sourceName,
  };
}

// ---- checking a model's answer -----------------------------------------------------------------

const stringsOf = <K extends string>(value: unknown, keys: readonly K[], max: number): Partial<Record<K, string>> => {
  const result: Partial<Record<K, string>> = {};
  if (!value || typeof value !== 'object') return result;
  for (const key of keys) {
    const entry = (value as Record<string, unknown>)[key];
    if (typeof entry === 'string' && entry.trim()) result[key] = entry.trim().slice(0, max);
    else if (typeof entry === 'number') result[key] = String(entry);
  }
  return result;
};

/** Scores as a model or the client sent them, each checked against the library. */
export function scoresOf(value: unknown): FoundScore[] {
  if (!Array.isArray(value)) return [];
  return value.slice(0, 100).flatMap((entry: unknown) => {
    if (!entry || typeof entry !== 'object') return [];
    const row = entry as Record<string, unknown>;
    const instrument =
      typeof row.instrument === 'string'
        ? row.instrument
        : typeof row.template_type === 'string'
          ? row.template_type
          : '';
    if (!instrument.trim()) return [];
    const total =
      typeof row.total_score === 'number'
        ? row.total_score
        : typeof row.total_score === 'string' && /^\d{1,3}$/.test(row.total_score)
          ? Number(row.total_score)
          : null;
    return [
      checkedScore({
        instrument,
        template_type: typeof row.template_type === 'string' ? row.template_type : null,
        total_score: total,
        administered_at: typeof row.administered_at === 'string' ? writtenDay(row.administered_at) : null,
        notes: typeof row.notes === 'string' ? row.notes : '',
      }),
    ];
  });
}

export const fieldsOf = (value: unknown): DraftFields => stringsOf(value, FIELD_KEYS, MAX_FIELD);
export const sectionsFrom = (value: unknown): DraftSections => stringsOf(value, SECTION_KEYS, 8000);
