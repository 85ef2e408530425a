import nlp from 'compromise';
import type { EntityPassOptions } from './entityPass.logic';
import type { EntityKind, Span } from './places.logic';

/**
 * The entity library's people, places and organisations matchers, run in the page. Loaded only
 * by a dynamic import, so pages that never scrub never carry it.
 */

// First names that are first of all ordinary words: the library tags them as people wherever
// they are capitalised, including at the start of a sentence ("Mark improvement", "Will return").
const ORDINARY = new Set(
  'mark grace will hope faith joy may june april august summer dawn bill rose ruby sandy misty art chase drew frank gene lily iris amber crystal sunny pat ray rich destiny autumn sierra paige brooke piper violet hazel skylar nova luna bella aria'.split(
    ' ',
  ),
);
const NAME_TAGS = /Name|Person/;
const lexicon = (nlp.model() as { one: { lexicon: Record<string, unknown> } }).one.lexicon;

/** An ordinary English word before it is a name: in the list above, or known to the library as something else. */
export function isOrdinaryWord(word: string): boolean {
  const lower = word.toLowerCase();
  if (ORDINARY.has(lower)) return true;
  const known = lexicon[lower];
  return typeof known === 'string' && !NAME_TAGS.test(known);
}

interface Match {
  offset?: { start: number; length: number };
}

function spans(matches: Match[], kind: EntityKind): Span[] {
  return matches.flatMap(({ offset }) => (offset ? [{ kind, start: offset.start, end: offset.start + offset.length }] : []));
}

// Verbs a note uses only of a person: an unknown capitalised word before one is a name, even at the
// start of a sentence ("Rosalba cried", "Gideon reports"), where capitals prove nothing.
const PERSON_VERB =
  /^(?:reports?|reported|states?|stated|presents?|presented|denies|denied|endorses|endorsed|cried|attended|arrived|came|lives|lived|works|worked|said|says|discussed|agreed|declined|practiced|shared|admitted|completed|missed|called|texted|emailed|requested|described|expressed|acknowledged|returned|met|spoke|asked|wants|wanted|plans|planned|feels|felt|thinks|believes|worries|worried|noticed|agrees|refused|refuses|joined|left|visited|moved)$/;

// At the start of a sentence, a word with the ending of an English noun or adjective is that
// ("Anhedonia reported", "Psychiatry agreed", "Clinician discussed"), not a name.
const WORD_ENDING = /(?:ia|ry|py|ian|al|ism|ness|tion|sion|ment|ity|ogy|ics|ance|ence|ist|ive|ous|ful|less|able|ible|ing|ed)$/;
const SENTENCE_START = /(?:^|[.!?:;]\s*|\n\s*)$/;

/** Is this capitalised word one the library does not know, hence likely someone's name? */
const unknownWord = (word: string) => !word.split('-').some((part) => isOrdinaryWord(part) || lexicon[part.toLowerCase()] !== undefined);

/** A name made of words the library has never seen, told apart by its verb or by its capitals mid-sentence. */
function unknownNames(text: string, doc: ReturnType<typeof nlp>): Span[] {
  const found: Span[] = [];
  for (const { offset } of doc.match('#ProperNoun+').json({ offset: true }) as Match[]) {
    if (!offset) continue;
    let start = offset.start;
    // A first name at the start of a sentence is not a proper noun to the library: take the
    // capitalised word right before the surname with it ("Ifeoma Balogun-Reyes").
    const before = /([A-Z][a-z]+) $/.exec(text.slice(Math.max(0, start - 30), start));
    if (before?.[1] && unknownWord(before[1])) start -= before[0].length;
    found.push({ kind: 'NAME', start, end: offset.start + offset.length });
  }
  for (const match of text.matchAll(/\b([A-Z][a-z]+(?:-[A-Z][a-z]+)?)\s+([a-z]+)\b/g)) {
    const [, word = '', verb = ''] = match;

    if (word.length >= 3 && PERSON_VERB.test(verb) && unknownWord(word))
      found.push({ kind: 'NAME', start: match.index, end: match.index + word.length });
  }
  return found;
}

/** People, places and organisations the library finds in the text, with character offsets. */
export function findEntities(text: string): Span[] {
  const doc = nlp(text);
  const json = (view: { json: (options: object) => unknown }) => view.json({ offset: true }) as Match[];
  const nounAtSentenceStart = (span: Span) => {
    const word = text.slice(span.start, span.end).replace(/[^A-Za-z-]+$/, '');
    return /^[A-Za-z-]+$/.test(word) && WORD_ENDING.test(word) && SENTENCE_START.test(text.slice(Math.max(0, span.start - 3), span.start));
  };
  return [...spans(json(doc.people()), 'NAME'), ...unknownNames(text, doc)]
    .filter((span) => !nounAtSentenceStart(span))
    .concat(spans(json(doc.places()), 'ADDRESS'), spans(json(doc.organizations()), 'ORGANIZATION'));
}

export const entityLibrary: Pick<EntityPassOptions, 'find' | 'isOrdinaryWord'> = { find: findEntities, isOrdinaryWord };
