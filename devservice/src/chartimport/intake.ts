import { ApiError, badRequest } from '../http.js';
import { docxText, pdfText } from '../shared/documents.js';
import { ageRangeOf } from './facts.js';
import { firstDate } from './scores.js';
import type { PhotoReader } from '../shared/ocr.js';
import { isHeif, isPdf, isPicture, isZip } from '../shared/fileTypes.js';

export interface IntakeUpload {
  name: string;
  type: string;
  bytes: Buffer;
}

/**
 * The text of one intake document, judged by its bytes rather than its name: PDF and Word are
 * read with the same readers as the hours import, text as it is, photos by character recognition.
 */
export async function intakeDocumentText(file: IntakeUpload, photos: PhotoReader): Promise<string> {
  if (isPdf(file.bytes))
    return pdfText(file.bytes, 'This PDF is a scan without text. Paste or type what it says instead.');
  if (isZip(file.bytes)) return docxText(file.bytes);
  if (isHeif(file.bytes))
    throw new ApiError(
      415,
      'That photo is not a JPEG, PNG or WebP picture. Choose it again in Nuvo, which converts phone photos.',
    );
  if (isPicture(file.bytes)) return photos.read(file.bytes);
  const text = new TextDecoder('utf-8', { fatal: false }).decode(file.bytes).replace(/^\uFEFF/, '');
  if (
    [...text.slice(0, 4000)].some(
      (char) => char.charCodeAt(0) < 9 || (char.charCodeAt(0) > 13 && char.charCodeAt(0) < 32),
    )
  )
    throw new ApiError(415, 'Use a PDF, Word (.docx) or text file, or a photo of the page.');
  if (!text.trim()) throw badRequest('That document has no text to read.');
  return text;
}

// The stored values of the workspace's checklists and mental-status choices: the client shows
// these exact words, so a value outside them would be a box nobody can see ticked.
const SYMPTOMS: [string, RegExp][] = [
  ['Depressed mood', /depress|low mood|\bsad/],
  ['Anxiety', /anxi|worr|nervous/],
  ['Panic', /panic/],
  ['Sleep problems', /sleep|insomnia/],
  ['Irritability', /irritab|anger|angry/],
  ['Trauma reminders', /trauma|flashback|nightmare/],
  ['Concentration', /concentrat|focus|attention/],
];
const REASONS: [string, RegExp][] = [
  ['Anxiety or worry', /anxi|worr|nervous|panic/],
  ['Low mood', /depress|low mood|\bsad/],
  ['Relationship problems', /relationship|partner|marri|couple|divorce|break[- ]?up/],
  ['Family conflict', /family|parent|child|sibling/],
  ['Grief or loss', /grief|griev|loss|bereave|died|death/],
  ['Trauma', /trauma|abuse|assault|ptsd/],
  ['Stress at work or school', /work|job|school|class|stress/],
  ['Life change', /transition|life change|\bmov(?:e|ing)\b|relocat|retire|new baby/],
];
const PROBLEM_TYPES: [string, RegExp][] = [
  ['Emotional', /emotion|mood/],
  ['Behavioral', /behaviou?r/],
  ['Relational', /relation|interpersonal/],
  ['Work or school', /work|job|school|academic|occupation/],
  ['Physical health', /physical|health|medical|pain/],
  ['Housing or money', /housing|financ|money/],
  ['Legal', /legal|court|probation/],
];
const COPING: [string, RegExp][] = [
  ['Exercise', /exercis|walk|running|\brun\b|gym|yoga|sport/],
  ['Journaling', /journal|writing|diary/],
  ['Breathing or relaxation', /breath|relax/],
  ['Mindfulness', /mindful|meditat/],
  ['Talking to someone', /talk|friend|support|call/],
  ['Hobbies', /hobb|music|\bart\b|reading|craft|gaming/],
  ['Faith or spirituality', /faith|spiritual|pray|church|mosque|temple/],
  ['Time outdoors', /outdoor|outside|nature|garden/],
];
const RISK_FLAGS: [string, RegExp][] = [
  ['Suicidal thoughts', /suicid|\bsi\b|wish(?:es)? to die/],
  ['Self-harm', /self[- ]?harm|self[- ]injur|cutting/],
  ['Harm to others', /harm to others|homicid|\bhi\b/],
  ['Substance misuse', /substance|alcohol|drug|drinking/],
  ['Unsafe home', /unsafe (?:home|housing)|domestic violence/],
];

export const MSE_CHOICES: Record<string, [string, RegExp][]> = {
  appearance: [
    ['Well groomed', /well[- ]groomed|neat|appropriately dressed/],
    ['Casually dressed', /casual/],
    ['Disheveled', /dishevel|unkempt/],
  ],
  attitude: [
    ['Cooperative', /cooperat/],
    ['Guarded', /guarded/],
    ['Hostile', /hostile/],
    ['Withdrawn', /withdrawn/],
  ],
  behavior: [
    ['Calm', /calm/],
    ['Restless', /restless|fidget/],
    ['Agitated', /agitat/],
    ['Psychomotor slowing', /slow/],
  ],
  speech: [
    ['Normal rate and volume', /normal|regular/],
    ['Pressured', /pressur/],
    ['Slowed', /slow/],
    ['Soft', /soft|quiet/],
  ],
  affect: [
    ['Full range', /full|broad/],
    ['Constricted', /constrict|restrict/],
    ['Flat', /flat|blunt/],
    ['Labile', /labile/],
    ['Tearful', /tearful/],
    ['Anxious', /anxious/],
  ],
  mood: [
    ['Euthymic', /euthym/],
    ['Depressed', /depress|\bsad|\blow\b/],
    ['Anxious', /anxious|worried|nervous/],
    ['Irritable', /irritab/],
    ['Elevated', /elevat|euphor/],
  ],
  thoughtProcess: [
    ['Linear and goal-directed', /linear|goal[- ]directed|logical/],
    ['Circumstantial', /circumstantial/],
    ['Tangential', /tangential/],
    ['Disorganized', /disorgani/],
  ],
  thoughtContent: [
    ['Unremarkable', /unremarkable|no unusual|within normal/],
    ['Preoccupied', /preoccup|rumina/],
    ['Obsessions', /obsess/],
    ['Delusions', /delusion/],
  ],
  orientation: [
    ['Oriented x4', /oriented (?:x ?|times |to )?(?:4|four)|fully oriented/],
    ['Partially oriented', /partial/],
    ['Disoriented', /disoriented/],
  ],
  insight: [
    ['Good', /good/],
    ['Fair', /fair|partial|limited/],
    ['Poor', /poor/],
  ],
  judgment: [
    ['Good', /good/],
    ['Fair', /fair|partial|limited/],
    ['Poor', /poor/],
  ],
};

const MSE_LABELS: [RegExp, string][] = [
  [/^appearance$/, 'appearance'],
  [/^(?:attitude|engagement)$/, 'attitude'],
  [/^(?:behaviou?r|psychomotor(?: activity)?)$/, 'behavior'],
  [/^speech$/, 'speech'],
  [/^affect$/, 'affect'],
  [/^mood$/, 'mood'],
  [/^thought process(?:es)?$/, 'thoughtProcess'],
  [/^thought content$/, 'thoughtContent'],
  [/^(?:orientation|cognition|sensorium)$/, 'orientation'],
  [/^insight$/, 'insight'],
  [/^judge?ment$/, 'judgment'],
];

/** A denial is a finding about what is absent; it never ticks the box it names. */
const NEGATED = /\b(?:no|not|denies|denied|without|none)\b/;
const CHECKED = /^(?:\[[xX✓✔]\]|\([xX]\)|[☒☑✓✔✅])\s*(.+)$/u;
const UNCHECKED = /^(?:\[\s*\]|\(\s*\)|[☐□])\s*\S/u;

export interface IntakeExtras {
  reasonForTherapy: string[];
  symptomChecklist: string[];
  problemTypes: string[];
  copingSkills: string[];
  riskFlags: string[];
  mseStructured: Record<string, string>;
  ageRange?: string;
}

type ChecklistKey = 'reasonForTherapy' | 'symptomChecklist' | 'problemTypes' | 'copingSkills' | 'riskFlags';

/** Each checklist with the headings a form puts over it. */
const CHECKLISTS: Record<ChecklistKey, { table: [string, RegExp][]; label: RegExp }> = {
  reasonForTherapy: {
    table: REASONS,
    label: /^(?:reasons? for (?:therapy|seeking (?:therapy|help|services)|referral|visit)|why (?:now|therapy))$/,
  },
  symptomChecklist: { table: SYMPTOMS, label: /^(?:symptoms?|current symptoms|symptom checklist)$/ },
  problemTypes: {
    table: PROBLEM_TYPES,
    label: /^(?:problem types?|problem areas?|areas? of concern|type of problem)$/,
  },
  copingSkills: { table: COPING, label: /^(?:coping(?: skills| strategies)?|current coping|what helps)$/ },
  riskFlags: { table: RISK_FLAGS, label: /^(?:risk flags?|risk factors?|safety concerns?)$/ },
};

const checklistOf = (label: string): ChecklistKey | null =>
  (Object.keys(CHECKLISTS) as ChecklistKey[]).find((key) => CHECKLISTS[key].label.test(label)) ?? null;

const pick = (table: [string, RegExp][], item: string) =>
  table.filter(([, pattern]) => pattern.test(item)).map(([value]) => value);

/**
 * What an intake form says beyond the chart's free-text fields: ticked checklist items, listed
 * symptoms and risks, mental-status observations written as "Mood: anxious", and an age from a
 * date of birth. Only what the page states is taken; anything it does not settle stays empty.
 */
export function readIntakeExtras(text: string, today: Date): IntakeExtras {
  const lists: Record<ChecklistKey, Set<string>> = {
    reasonForTherapy: new Set(),
    symptomChecklist: new Set(),
    problemTypes: new Set(),
    copingSkills: new Set(),
    riskFlags: new Set(),
  };
  const mse: Record<string, string> = {};
  let ageRange: string | undefined;
  const addItems = (items: string[], keys: ChecklistKey[]) => {
    for (const raw of items) {
      const item = raw.trim().toLowerCase();
      if (!item || NEGATED.test(item)) continue;
      // A risk is flagged whichever list it was written under: a form that puts "thoughts of
      // suicide" among its symptoms must not leave the risk list looking clear. Coping lists are
      // the exception, since "cutting back on caffeine" there is a strategy, not a warning.
      const withRisk = keys.includes('copingSkills') ? keys : [...keys, 'riskFlags' as const];
      for (const key of new Set<ChecklistKey>(withRisk))
        pick(CHECKLISTS[key].table, item).forEach((value) => lists[key].add(value));
    }
  };
  // A ticked box belongs to the checklist whose heading it sits under; without one it is read as a
  // symptom or a risk, which is what an unlabelled tick list on an intake usually is.
  let heading: ChecklistKey | null = null;
  for (const rawLine of text.replace(/\r\n?/g, '\n').split('\n')) {
    const line = rawLine.trim();
    if (!line) continue;
    const checked = CHECKED.exec(line);
    if (checked) {
      addItems([checked[1] ?? ''], heading ? [heading] : ['symptomChecklist', 'riskFlags']);
      continue;
    }
    // An empty box ticks nothing, but the list goes on under the same heading.
    if (UNCHECKED.test(line)) continue;
    const alone = /^([A-Za-z][A-Za-z /-]{1,40}?)\s*:?\s*$/.exec(line);
    heading = alone ? checklistOf((alone[1] ?? '').trim().toLowerCase()) : null;
    if (alone) continue;
    const labelled = /^([A-Za-z][A-Za-z /-]{1,40}?)\s*:\s*(.+)$/.exec(line);
    if (!labelled) continue;
    const label = (labelled[1] ?? '').trim().toLowerCase();
    const value = (labelled[2] ?? '').trim();
    const items = value.split(/[,;]|\band\b/);
    const list = checklistOf(label);
    if (list) addItems(items, [list]);
    else if (/^(?:dob|d\.o\.b|date of birth|birth ?date)$/.test(label)) {
      const born = firstDate(value);
      if (born) {
        const [y, m, d] = born.split('-').map(Number) as [number, number, number];
        let age = today.getUTCFullYear() - y;
        if (today.getUTCMonth() + 1 < m || (today.getUTCMonth() + 1 === m && today.getUTCDate() < d)) age -= 1;
        if (age >= 0 && age < 120) ageRange = ageRangeOf(String(age));
      }
    } else {
      const domain = MSE_LABELS.find(([pattern]) => pattern.test(label))?.[1];
      const choices = domain ? MSE_CHOICES[domain] : undefined;
      if (!domain || !choices || mse[domain]) continue;
      const lower = value.toLowerCase();
      const choice = choices.find(([, pattern]) => pattern.test(lower))?.[0];
      if (choice && (choice === 'Unremarkable' || !NEGATED.test(lower))) mse[domain] = choice;
    }
  }
  return {
    reasonForTherapy: [...lists.reasonForTherapy],
    symptomChecklist: [...lists.symptomChecklist],
    problemTypes: [...lists.problemTypes],
    copingSkills: [...lists.copingSkills],
    riskFlags: [...lists.riskFlags],
    mseStructured: mse,
    ...(ageRange ? { ageRange } : {}),
  };
}
