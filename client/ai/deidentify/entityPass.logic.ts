import { PLACEHOLDER_PATTERN } from './scrub.logic';
import { contextualEntities, isGenericInstitution, type EntityKind, type Span } from './places.logic';

/**
 * The entity pass that needs no model files: spans from the entity library and from the wording
 * around places and organisations, laid over the pattern output. A name found once is a name
 * wherever it recurs, so every later "Gonzalez", "Jorge" or "Jorge's" goes too.
 */

export type EntityFinder = (text: string) => Span[];

export interface EntityPassOptions {
  /** Spans the entity library found in the text. */
  find: EntityFinder;
  /** Names the pattern rules already removed, whose other mentions must go as well. */
  knownNames?: readonly string[];
  /** True for a word that is an ordinary English word before it is a name ("Mark", "Will"). */
  isOrdinaryWord?: (word: string) => boolean;
}

const PLACEHOLDER_OF: Record<EntityKind, string> = {
  NAME: '[NAME]',
  ADDRESS: '[ADDRESS]',
  ORGANIZATION: '[ORGANIZATION]',
};

// Clinical abbreviations and words, and proper nouns that identify nobody (faiths, holidays,
// languages, services), that the library, reading them capitalised, may take for a
// name, place or company. They are the content the service needs, never an identifier.
const CLINICAL = new Set(
  'CBT DBT ACT EMDR IOP PHP ICU ER ED ECT TMS SSRI SNRI MAT AA NA PTSD ADHD OCD GAD MDD BPD SUD AUD DSM ICD CPT PHQ PCL AUDIT SI HI AVH ASD IEP SMART CAGE WHODAS BDI BAI SOAP BIRP DAP GIRP LMFT LCSW LPC LPCC LMHC PSYD PHD MD RN NP PA MSW OT PT SLP ABA Safety Plan Crisis Therapy Session Client Patient Intake Assessment Diagnosis Plan Goals Progress Discharge Summary Referral Medication Medications Sertraline Fluoxetine Bupropion Lithium Quetiapine Aripiprazole Lamotrigine Trazodone Propranolol Hydroxyzine Escitalopram Venlafaxine Duloxetine Mirtazapine Buspirone Clonazepam Lorazepam Naltrexone Buprenorphine Methadone Adderall Ritalin Zoloft Prozac Lexapro Wellbutrin Seroquel Abilify Roommate Partner Boyfriend Girlfriend Husband Wife Spouse Sister Brother Daughter Son Aunt Uncle Cousin Grandmother Grandfather Stepfather Stepmother Mom Dad Mother Father Guardian Caregiver Teacher Counselor Therapist Supervisor Manager Boss Coworker Friend Neighbor Met Seen Spoke Called Bible God Christmas Easter Thanksgiving Ramadan Passover Anonymous African American Asian Hispanic Latino Latina Latinx Native Indigenous Black White Catholic Christian Muslim Jewish Buddhist Hindu Mormon English Spanish Marine Marines Corps Army Navy Veteran Veterans Internet Zoom Depression Anxiety Grief Insurance Medicare Medicaid Pt Clnt Cl Gottman Beck Linehan Socratic Likert Columbia Vraylar Rexulti Latuda Caplyta Auvelity Spravato Zurzuvae Strattera Vyvanse Concerta Focalin Intuniv Klonopin Ativan Xanax Valium Ambien Lunesta Cymbalta Effexor Pristiq Paxil Celexa Remeron Buspar Lamictal Depakote Tegretol Topamax Risperdal Zyprexa Geodon Haldol Clozaril Suboxone Vivitrol Antabuse Campral Chantix Narcan Monday Tuesday Wednesday Thursday Friday Saturday Sunday January February March April May June July August September October November December'.split(
    ' ',
  ),
);
const TITLES = new Set('Mr Mrs Ms Miss Mx Dr Prof Rev St Saint Jr Sr II III'.split(' '));

/** Leading and trailing punctuation and white space never belong to an entity. */
function trimmed(text: string, span: Span): Span | null {
  let { start, end } = span;
  while (start < end && /[\s.,;:!?'"()[\]-]/.test(text[start] ?? '')) start += 1;
  while (end > start && /[\s.,;:!?"()[\]-]/.test(text[end - 1] ?? '')) end -= 1;
  // A role or verb the library read as part of the name ("Roommate Bastian") stays in the text.
  for (
    let word = /^\S+\s+/.exec(text.slice(start, end));
    word && CLINICAL.has(word[0].trim());
    word = /^\S+\s+/.exec(text.slice(start, end))
  ) {
    start += word[0].length;
  }
  // A possessive stays with the sentence: "Jorge's" becomes "[NAME]'s".
  const value = text.slice(start, end);
  if (/['’]s$/.test(value)) end -= 2;
  return end > start ? { ...span, start, end } : null;
}

/** Is the span's text worth replacing, or an ordinary clinical word the library misread? */
function plausible(text: string, span: Span, isOrdinaryWord: (word: string) => boolean): boolean {
  const value = text.slice(span.start, span.end);
  const words = value.split(/\s+/);
  if (!/[A-Z]/.test(value) || words.every((word) => CLINICAL.has(word) || CLINICAL.has(word.toUpperCase()))) return false;
  // A lone ordinary word at the start of a sentence ("Mark improvement", "Grace period") is read
  // as a name only when the same word stands elsewhere as one.
  if (span.kind === 'NAME' && words.length === 1 && isOrdinaryWord(value)) return false;
  if (isGenericInstitution(value)) return false;
  return true;
}

/** Name words worth looking for elsewhere: capitalised, not a title, not an ordinary word. */
function nameWords(names: Iterable<string>, isOrdinaryWord: (word: string) => boolean): Set<string> {
  const words = new Set<string>();
  for (const name of names) {
    for (const raw of name.split(/[\s,]+/)) {
      const word = raw.replace(/['’]s$/, '').replace(/[^A-Za-z'’-]/g, '');
      if (!/^[A-Z][a-z'’-]+$/.test(word) || word.length < 2) continue;
      if (TITLES.has(word) || CLINICAL.has(word) || isOrdinaryWord(word)) continue;
      words.add(word);
    }
  }
  return words;
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Replaces the found entities and every recurrence of a found name; one label per replacement. */
export function applyEntityPass(text: string, options: EntityPassOptions): { text: string; labels: string[] } {
  const isOrdinaryWord = options.isOrdinaryWord ?? (() => false);
  // Characters already inside a placeholder, marked once, so each span is checked over its own length.
  const taken = new Uint8Array(text.length);
  for (const m of text.matchAll(PLACEHOLDER_PATTERN)) taken.fill(1, m.index, m.index + m[0].length);
  const free = (span: Span) => !taken.subarray(span.start, span.end).includes(1);
  const candidates = [...contextualEntities(text), ...options.find(text)]
    .map((span) => trimmed(text, span))
    .filter((span): span is Span => span !== null)
    .filter(free)
    .filter((span) => plausible(text, span, isOrdinaryWord))
    .sort((a, b) => a.start - b.start || b.end - a.end);
  // Overlapping finds are one entity covering them all: what any finder flagged goes.
  const kept: Span[] = [];
  for (const span of candidates) {
    const last = kept.at(-1);
    if (last && span.start < last.end) last.end = Math.max(last.end, span.end);
    else kept.push({ ...span });
  }

  const labels: string[] = [];
  const names = [...(options.knownNames ?? [])];
  const others = new Map<string, string>();
  const pieces: string[] = [];
  let at = 0;
  for (const span of kept) {
    const value = text.slice(span.start, span.end);
    if (span.kind === 'NAME') names.push(value);
    else if (value.length >= 3) others.set(value, PLACEHOLDER_OF[span.kind]);
    pieces.push(text.slice(at, span.start), PLACEHOLDER_OF[span.kind]);
    at = span.end;
  }
  pieces.push(text.slice(at));
  // Labelled from the last to the first, as the model pass labels its replacements.
  labels.push(...kept.map((span) => span.kind).reverse());
  let out = pieces.join('');

  // Other mentions of what was found: places and organisations by their whole text, names word by word.
  if (others.size > 0) {
    const values = [...others.keys()].sort((a, b) => b.length - a.length).map(escape);
    out = out.replace(new RegExp(`(?<![\\w[])(?:${values.join('|')})(?![\\w\\]])`, 'g'), (value) => {
      const placeholder = others.get(value) ?? '[ORGANIZATION]';
      labels.push(placeholder.slice(1, -1));
      return placeholder;
    });
  }
  const words = nameWords(names, isOrdinaryWord);
  if (words.size > 0) {
    const recurring = new RegExp(`(?<![\\w[])(?:${[...words].map(escape).join('|')})(?![\\w\\]])`, 'g');
    out = out.replace(recurring, () => {
      labels.push('NAME');
      return '[NAME]';
    });
  }
  return { text: out, labels };
}
