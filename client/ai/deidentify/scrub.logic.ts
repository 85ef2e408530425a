import { commonFirstNames } from './firstNames';
import { LABELLED_BY_ID, LABELLED_IDENTIFIER, MORE_TOKENS, TOKEN_TAIL, replaceLabelled } from './labelled.logic';

/**
 * Removing identifiers from pasted clinical text on the clinician's own machine, before anything is
 * sent for structuring. Pure and synchronous: no network, no storage, no logging.
 *
 * Every identifier becomes a bracketed placeholder from one vocabulary, so downstream code and the
 * model still see what kind of datum stood there.
 */

export const PLACEHOLDERS = [
  '[NAME]',
  '[PHONE]',
  '[FAX]',
  '[EMAIL]',
  '[SSN]',
  '[DATE]',
  '[DATE-OF-BIRTH]',
  '[ADDRESS]',
  '[ZIP]',
  '[MRN]',
  '[NPI]',
  '[URL]',
  '[IP-ADDRESS]',
  '[ACCOUNT-NUMBER]',
  '[LICENSE-NUMBER]',
  '[PAYMENT-INFO]',
  '[VEHICLE-ID]',
  '[DEVICE-ID]',
  '[BIOMETRIC-ID]',
  '[ORGANIZATION]',
  '[AGE]',
] as const;

export type Placeholder = (typeof PLACEHOLDERS)[number];

export interface ScrubResult {
  text: string;
  /** One label per rule or pass that changed the text. */
  redacted: string[];
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const alternation = (list: readonly string[]) => list.map(escape).join('|');

/** Any placeholder of the vocabulary, [AGE] included. */
export const PLACEHOLDER_PATTERN = new RegExp(alternation(PLACEHOLDERS), 'g');

const COUNTED = new RegExp(alternation(PLACEHOLDERS.filter((p) => p !== '[AGE]')), 'g');

/** How many identifiers a scrubbed text shows removed; ages are not counted. */
export function countIdentifiers(text: string): number {
  if (typeof text !== 'string') return 0;
  return text.match(COUNTED)?.length ?? 0;
}

const MONTH =
  '(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|jun(?:e)?|jul(?:y)?|aug(?:ust)?|sep(?:tember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)';
const MONTH_NUM = '(?:0?[1-9]|1[0-2])';
const DAY_NUM = '(?:0?[1-9]|[12]\\d|3[01])';
// "optional colon between optional spaces", written so a long run of spaces is scanned once:
// `\s*[:#]?\s*` would try every split of the run between its two `\s*` and go quadratic.
const SEP = '\\s*(?:[:#]\\s*)?';
// Phone, fax and SSN digits never start or end inside a longer digit run: a card, account or ID
// number must be left whole for the rule written for it, never cut into "[PHONE]123456".
const NO_DIGIT_BEFORE = '(?<!\\d)';
const NO_DIGIT_AFTER = '(?!\\d)';
// Record, account and licence numbers carry a digit: without one the "number" after "plan",
// "chart" or "certificate" is the next word of an ordinary sentence ("Safety plan started",
// "Chart reviewed", "group therapy").
const WITH_DIGIT = '(?=[\\w-]*\\d)';
const PHONE_CORE = '(?:\\+?1[-.\\s]?)?\\(?(?:\\d{3})\\)?[-.\\s]?\\d{3}[-.\\s]?\\d{4}';

type Replacement = string | ((match: string, ...groups: string[]) => string);

interface Rule {
  pattern: RegExp;
  replace: Replacement;
  label: string;
}

/** The capture that ends `match` becomes "[NAME]"; what came before it stays. */
const nameAtEnd = (match: string, name: string) => `${match.slice(0, match.length - name.length)}[NAME]`;

const TRAILING_CAPITALISED = /\b[A-Z][a-z]+(?:\s+[A-Z][a-z]+){0,3}$/;
/** The trailing run of one to four capitalised words becomes "[NAME]"; without one the match stays. */
const trailingCapitalised = (match: string) => {
  const run = TRAILING_CAPITALISED.exec(match);
  return run ? `${match.slice(0, run.index)}[NAME]` : match;
};

const rule = (source: string, flags: string, replace: Replacement, label: string): Rule => ({
  pattern: new RegExp(source, `g${flags}`),
  replace,
  label,
});

const NAME_LABEL_TARGETS =
  "name\\s+of\\s+(?:the\\s+)?(?:insured|patient|client|member|subscriber|guarantor|employee|spouse|child|student|claimant)|(?:insured|subscriber|guarantor|member|policy\\s*holder|responsible\\s+party|emergency\\s+contact|account\\s+holder|claimant)(?:'s)?\\s+name";

/** The pattern rules, in the order they run; each sees the output of the ones before it. */
export const RULES: readonly Rule[] = [
  // 1-2 social security numbers
  rule(
    `\\b(?:SSN|S\\.?S\\.?N\\.?|Social\\s+Security(?:\\s+Number)?)\\s*(?:[:#=]\\s*)?${NO_DIGIT_BEFORE}\\d{3}[-\\s]?\\d{2}[-\\s]?\\d{4}\\b`,
    'i',
    '[SSN]',
    'SSN',
  ),
  rule('\\b\\d{3}[-]\\d{2}[-]\\d{4}\\b', '', '[SSN]', 'SSN'),
  // 3-4 dates of birth, label included
  rule(
    `\\b(?:d\\.?o\\.?b\\.?|date\\s+of\\s+birth|birth(?:day|date)?|born(?:\\s+on)?)${SEP}${NO_DIGIT_BEFORE}${MONTH_NUM}[/\\-.]${DAY_NUM}[/\\-.](?:19|20)?\\d{2}\\b`,
    'i',
    '[DATE-OF-BIRTH]',
    'DATE-OF-BIRTH',
  ),
  rule(
    `\\b(?:d\\.?o\\.?b\\.?|date\\s+of\\s+birth|born(?:\\s+on)?)${SEP}${MONTH}\\s+\\d{1,2},?\\s+(?:19|20)\\d{2}\\b`,
    'i',
    '[DATE-OF-BIRTH]',
    'DATE-OF-BIRTH',
  ),
  // 5-9 other calendar dates
  rule(`\\b${MONTH_NUM}[/\\-.]${DAY_NUM}[/\\-.](?:19|20)\\d{2}\\b`, '', '[DATE]', 'DATE'),
  rule(`\\b(?:19|20)\\d{2}[-/]${MONTH_NUM}[-/]${DAY_NUM}\\b`, '', '[DATE]', 'DATE'),
  rule(`\\b${MONTH}\\s+\\d{1,2},?\\s+(?:19|20)\\d{2}\\b`, 'i', '[DATE]', 'DATE'),
  rule(`\\b\\d{1,2}\\s+${MONTH},?\\s+(?:19|20)\\d{2}\\b`, 'i', '[DATE]', 'DATE'),
  rule(`\\b${MONTH_NUM}[\\/\\-]${DAY_NUM}[\\/\\-]\\d{2}\\b`, '', '[DATE]', 'DATE'),
  // 10-12 ages of 90 and over
  rule('\\b(?:age[d]?\\s*(?:[:#]\\s*)?|aged\\s+)(9\\d|1[0-4]\\d)\\b', 'i', '[AGE]', 'AGE'),
  rule('\\b(9\\d|1[0-4]\\d)[-\\s]year[-\\s]old\\b', 'i', '[AGE]-year-old', 'AGE-year-old'),
  rule('\\b(9\\d|1[0-4]\\d)\\s*y\\/o\\b', 'i', '[AGE] y/o', 'AGE y/o'),
  // 13-14 fax before phone, so a labelled fax number is not taken for a phone
  rule(`\\bfax${SEP}${NO_DIGIT_BEFORE}${PHONE_CORE}${NO_DIGIT_AFTER}\\b`, 'i', '[FAX]', 'FAX'),
  rule(
    `${NO_DIGIT_BEFORE}${PHONE_CORE}${NO_DIGIT_AFTER}(?:\\s*(?:x|ext\\.?|extension)\\s*\\d{1,5}${NO_DIGIT_AFTER})?`,
    'i',
    '[PHONE]',
    'PHONE',
  ),
  // 15-17 electronic addresses. The e-mail local part only starts where its run of characters
  // starts: a match found later in the run would start there too, and scanning from every
  // position of a long run would be quadratic.
  rule('(?<![a-zA-Z0-9._%+-])[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}', '', '[EMAIL]', 'EMAIL'),
  rule('https?:\\/\\/[^\\s,;)\\]\'"]+', 'i', '[URL]', 'URL'),
  rule('\\b(?:(?:25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\.){3}(?:25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\b', '', '[IP-ADDRESS]', 'IP-ADDRESS'),
  // 18-19 postal codes; after a state code only the digits go
  rule(`\\b(?:zip(?:\\s+code)?|postal\\s+code)${SEP}\\d{5}(?:-\\d{4})?\\b`, 'i', '[ZIP]', 'ZIP'),
  rule(
    '\\b(?:A[LKSZRAEP]|C[AOT]|D[EC]|F[LM]|G[AU]|HI|I[ADLN]|K[SY]|LA|M[ADEHINOPST]|N[CDEHJMVY]|O[HKR]|P[ARW]|RI|S[CD]|T[NX]|UT|V[AIT]|W[AIVY]),?\\s+\\d{5}(?:-\\d{4})?\\b',
    '',
    (match) => match.replace(/\d{5}(?:-\d{4})?$/, '[ZIP]'),
    'REDACTED',
  ),
  // 20-29 record, provider, account, licence, card, vehicle, device and biometric identifiers
  rule(
    `\\b(?:MRN|Medical\\s+Record(?:\\s+Number|\\s+No\\.?|\\s+#)?|Record(?:\\s+Number|\\s+No\\.?|\\s+#)|Patient\\s+(?:ID|Number|No\\.?|#)|Chart(?:\\s+Number|\\s+No\\.?|\\s+#)?)${SEP}${WITH_DIGIT}[\\w-]{3,}${TOKEN_TAIL}${MORE_TOKENS}`,
    'i',
    '[MRN]',
    'MRN',
  ),
  rule(`\\b(?:NPI|National\\s+Provider\\s+(?:Identifier|Number|ID))${SEP}\\d{10}\\b`, 'i', '[NPI]', 'NPI'),
  rule(
    `\\b(?:account|acct|insurance|policy|member(?:ship)?|subscriber|beneficiary|claim|group|plan)\\s*(?:(?:no\\.?|number|num\\.?|#|id)\\s*)?(?:[:#]\\s*)?(?!name\\b)${WITH_DIGIT}[\\w-]{4,}${TOKEN_TAIL}${MORE_TOKENS}`,
    'i',
    '[ACCOUNT-NUMBER]',
    'ACCOUNT-NUMBER',
  ),
  // "license plate" is a vehicle, left for the plate rule below rather than taken as a licence
  // whose number is the word "plate", which would leave the plate itself in the text.
  rule(
    `\\b(?:(?:driver(?:'s)?\\s+)?licen[sc]e|DEA|certificate|certification|credential)\\s*(?:(?:no\\.?|number|num\\.?|#)\\s*)?(?:[:#]\\s*)?(?!plate\\b)${WITH_DIGIT}[A-Z0-9][\\w-]{4,}`,
    'i',
    '[LICENSE-NUMBER]',
    'LICENSE-NUMBER',
  ),
  rule(`\\b(?:LMFT|LCSW|MFC|LPC|LPCC|LMHC|PSY|PhD|PsyD|MSW|RN|MD)${SEP}\\d[\\w-]{3,}`, 'i', '[LICENSE-NUMBER]', 'LICENSE-NUMBER'),
  rule('\\b(?:\\d{4}[-\\s]?){3}\\d{4}\\b', '', '[PAYMENT-INFO]', 'PAYMENT-INFO'),
  rule(`\\b(?:VIN|vehicle\\s+(?:identification\\s+number|id))${SEP}[A-HJ-NPR-Z0-9]{17}\\b`, 'i', '[VEHICLE-ID]', 'VEHICLE-ID'),
  rule(`\\b(?:license\\s+plate|plate\\s+(?:number|no\\.?|#))${SEP}[A-Z0-9]{2,8}\\b`, 'i', '[VEHICLE-ID]', 'VEHICLE-ID'),
  rule(`\\b(?:IMEI|serial\\s+(?:number|no\\.?|#)|device\\s+id)${SEP}[\\d-]{10,}`, 'i', '[DEVICE-ID]', 'DEVICE-ID'),
  rule('\\b(?:fingerprint|retinal|iris|voice\\s+print|biometric)\\s*(?:scan|id|identifier|data)\\b', 'i', '[BIOMETRIC-ID]', 'BIOMETRIC-ID'),
  // Whatever the shape, a number after an identifier label goes; the label stays.
  rule(LABELLED_IDENTIFIER.source, 'i', replaceLabelled, 'REDACTED'),
  rule(LABELLED_BY_ID.source, '', replaceLabelled, 'REDACTED'),
  // 30 street addresses
  rule(
    '\\b\\d+\\s+[A-Z][a-z]+(?:\\s+[A-Za-z]+)*\\s+(?:Street|St|Avenue|Ave|Boulevard|Blvd|Drive|Dr|Road|Rd|Lane|Ln|Way|Court|Ct|Place|Pl|Circle|Cir|Highway|Hwy|Parkway|Pkwy|Square|Sq|Trail|Tr|Terrace|Ter)\\b(?:\\.?,?\\s*(?:Apt|Apartment|Suite|Ste|Unit|Floor|Fl|Bldg|Building|Rm|Room)\\.?\\s*[\\w-]+)?',
    'i',
    '[ADDRESS]',
    'ADDRESS',
  ),
  // 31-36 names found by their context
  rule(
    '\\b(?:Mr\\.?|Mrs\\.?|Ms\\.?|Miss|Mx\\.?|Dr\\.?|Prof\\.?|Rev\\.?|Pastor|Rabbi|Imam|Sister|Brother|Officer|Detective|Sergeant|Lieutenant|Captain|Colonel|General|Judge|Attorney)\\s+[A-Z][a-z]+(?:[-\\s][A-Z][a-z]+){0,2}\\b',
    '',
    '[NAME]',
    'NAME',
  ),
  rule(
    '\\b(?:patient|client|consumer|individual|resident|participant|member|subject|referral?(?:\\s+from)?|referred(?:\\s+by)?|seen\\s+by|therapist|counselor|clinician|supervisor|prescriber|provider|guardian|caregiver|mother|father|parent|spouse|partner|husband|wife|sibling|brother|sister|son|daughter|child(?:ren)?|family\\s+member|roommate|employer|teacher)\\s+(?:(?:is|was|named?)\\s+)?([A-Z][a-z]+(?:[-\\s][A-Z][a-z]+)?)\\b',
    '',
    nameAtEnd,
    'REDACTED',
  ),
  rule(
    `\\b(?:${NAME_LABEL_TARGETS}|(?:emergency\\s+contact|next\\s+of\\s+kin|policy\\s*holder|guarantor|insured|responsible\\s+party)|(?:(?:patient|client|full|first|last|middle|legal|preferred|chosen)\\s+)?name)\\s*[:#]\\s*[A-Z][a-z]+(?:\\s+[A-Z][a-z]+){0,3}`,
    'i',
    trailingCapitalised,
    'REDACTED',
  ),
  // The name on the line after its label. The separator is `(colon)? spaces newline spaces`,
  // written so that no two unbounded white-space runs sit side by side.
  rule(
    `\\b(?:${NAME_LABEL_TARGETS}|(?:emergency\\s+contact|next\\s+of\\s+kin|policy\\s*holder|guarantor)|(?:patient|client|full|legal|preferred|chosen)\\s+name)(?:\\s*[:#])?[^\\S\\n]*\\n\\s*([A-Z][a-z]+(?:\\s+[A-Z][a-z]+){1,3})\\b`,
    'i',
    nameAtEnd,
    'REDACTED',
  ),
  rule(
    '(?:signed|signature|written\\s+by|submitted\\s+by|prepared\\s+by|completed\\s+by)\\s*(?:[:#-]\\s*)?[A-Z][a-z]+(?:\\s+[A-Z][a-z]+){0,3}',
    'i',
    trailingCapitalised,
    'REDACTED',
  ),
  rule(
    `\\b(?:first|last|middle|given|family|surname)\\s+name${SEP}[A-Za-z'-]+`,
    'i',
    (match) => {
      const mark = match.search(/[:#]/);
      const label = mark >= 0 ? match.slice(0, mark) : match.slice(0, match.search(/name/i) + 4);
      return `${label}: [NAME]`;
    },
    'REDACTED',
  ),
];

const CAPITALISED_PAIR = /\b([A-Z][a-z]+)(\s+)([A-Z][a-z]+)\b/y;
const CAPITALISED_WORD = /\b[A-Z][a-z]+\b/g;
const isListed = (word: string) => commonFirstNames.has(word.toLowerCase());

/** Two listed first names side by side ("Mary Ellen") become one "[NAME]". */
export function firstNamePairPass(text: string): string {
  let out = '';
  let last = 0;
  for (const word of text.matchAll(CAPITALISED_WORD)) {
    const at = word.index;
    if (at < last) continue;
    CAPITALISED_PAIR.lastIndex = at;
    const pair = CAPITALISED_PAIR.exec(text);
    if (pair && isListed(pair[1] ?? '') && isListed(pair[3] ?? '')) {
      out += `${text.slice(last, at)}[NAME]`;
      last = at + pair[0].length;
    }
  }
  return last === 0 ? text : out + text.slice(last);
}

const KEEPING_WORDS = /(?:^|[^A-Za-z])(?:the|a|an|this|that|these|those|his|her|their|its|our|your|my)$/i;
const NEXT_WORD = /\s+([A-Z][a-z]+)\b/y;

/**
 * A lone listed first name becomes "[NAME]" unless its place says it is an ordinary word: the first
 * word of the text, a sentence start (unless another listed name follows), or after a capital, a
 * hyphen or a determiner ("the Hope Center", "her June appointment").
 */
export function singleFirstNamePass(text: string): string {
  return text.replace(CAPITALISED_WORD, (word: string, at: number) => {
    if (word.length < 3 || !isListed(word)) return word;
    const before = text.slice(0, at).trimEnd();
    if (before === '') return word;
    if (/[.!?\n\r]$/.test(before)) {
      NEXT_WORD.lastIndex = at + word.length;
      const next = NEXT_WORD.exec(text);
      return next && isListed(next[1] ?? '') ? '[NAME]' : word;
    }
    if (/[A-Z-]$/.test(before) || KEEPING_WORDS.test(before)) return word;
    return '[NAME]';
  });
}

const PATTERN_COLLAPSED = [
  'NAME',
  'PHONE',
  'EMAIL',
  'SSN',
  'DATE[A-Z-]*',
  'ADDRESS',
  'ZIP',
  'MRN',
  'NPI',
  'URL',
  'IP-ADDRESS',
  'ACCOUNT-NUMBER',
  'LICENSE-NUMBER',
  'PAYMENT-INFO',
  'VEHICLE-ID',
  'DEVICE-ID',
  'BIOMETRIC-ID',
];
const PATTERN_REPEAT = new RegExp(`(\\[(?:${PATTERN_COLLAPSED.join('|')})\\])\\s*\\1`, 'g');

/**
 * One left-to-right pass: a placeholder followed by the same one becomes one, so "[NAME] [NAME]"
 * reads as one person. Being one pass, three in a row become two.
 */
export function collapseRepeats(text: string, repeat: RegExp = PATTERN_REPEAT): string {
  return text.replace(repeat, '$1');
}

/** Collapsing after the entity pass, whose list is written out placeholder by placeholder. */
export const ENTITY_REPEAT = new RegExp(`(${alternation(PLACEHOLDERS.filter((p) => p !== '[AGE]'))})\\s*\\1`, 'g');

export interface NamedScrubResult extends ScrubResult {
  /** The text of every name the rules and passes replaced, so its other mentions can go too. */
  names: string[];
}

/** Listed first names that a pass took out of the text, by comparing counts before and after. */
function listedNamesRemoved(before: string, after: string): string[] {
  const count = (text: string) => {
    const counts = new Map<string, number>();
    for (const [word] of text.matchAll(CAPITALISED_WORD)) if (isListed(word)) counts.set(word, (counts.get(word) ?? 0) + 1);
    return counts;
  };
  const left = count(after);
  return [...count(before)].filter(([word, n]) => (left.get(word) ?? 0) < n).map(([word]) => word);
}

/** `scrubIdentifiers`, also telling which names it removed. */
export function scrubWithNames(text: string): NamedScrubResult {
  if (typeof text !== 'string') return { text: (text ?? '') as string, redacted: [], names: [] };
  const redacted: string[] = [];
  const names: string[] = [];
  let current = text;
  for (const { pattern, replace, label } of RULES) {
    pattern.lastIndex = 0;
    const next = current.replace(pattern, (match: string, ...groups: string[]) => {
      const out = typeof replace === 'string' ? replace : replace(match, ...groups);
      // Every name rule ends its match with the name, after any label, colon or title.
      if (out.includes('[NAME]') && !match.includes('[NAME]'))
        names.push(match.slice(Math.max(match.lastIndexOf(':'), match.lastIndexOf('#')) + 1));
      return out;
    });
    if (next !== current) redacted.push(label);
    current = next;
  }
  for (const pass of [firstNamePairPass, singleFirstNamePass]) {
    const next = pass(current);
    if (next !== current) {
      redacted.push('NAME');
      names.push(...listedNamesRemoved(current, next));
    }
    current = next;
  }
  return { text: collapseRepeats(current), redacted, names };
}

/** The pattern rules, then the two first-name passes, then the collapse of repeats. */
export function scrubIdentifiers(text: string): ScrubResult {
  const { names: _names, ...result } = scrubWithNames(text);
  return result;
}
