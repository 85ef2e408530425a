import { clean, findScores, INSTRUMENT_PATTERNS } from './scores.js';
import {
  type Analysis,
  type ChartDraft,
  type DraftFields,
  type DraftSections,
  FIELD_KEYS,
  type FieldKey,
  type FoundScore,
  MAX_FIELD,
} from './shapes.js';

/**
 * Reading a chart out of outside records without a model: only the record's own words are used,
 * so nothing is made up. Labelled lines ("Medications: sertraline 50 mg") are read by their label;
 * other sentences are sorted by the words they carry. The same reader checks what a model
 * answers, so a model's draft meets the same shape and ranges as the stand-in's.
 */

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
