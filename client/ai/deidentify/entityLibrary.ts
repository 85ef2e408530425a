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

/** An ordinary English word before it is a name: in the list above, or known to the library as something else. */
export function isOrdinaryWord(word: string): boolean {
  const lower = word.toLowerCase();
  if (ORDINARY.has(lower)) return true;
  const known: unknown = nlp.model().one.lexicon[lower];
  return typeof known === 'string' && !NAME_TAGS.test(known);
}

interface Match {
  offset?: { start: number; length: number };
}

function spans(matches: Match[], kind: EntityKind): Span[] {
  return matches.flatMap(({ offset }) => (offset ? [{ kind, start: offset.start, end: offset.start + offset.length }] : []));
}

/** People, places and organisations the library finds in the text, with character offsets. */
export function findEntities(text: string): Span[] {
  const doc = nlp(text);
  const json = (view: { json: (options: object) => unknown }) => view.json({ offset: true }) as Match[];
  return [
    ...spans(json(doc.people()), 'NAME'),
    ...spans(json(doc.places()), 'ADDRESS'),
    ...spans(json(doc.organizations()), 'ORGANIZATION'),
  ];
}

export const entityLibrary: Pick<EntityPassOptions, 'find' | 'isOrdinaryWord'> = { find: findEntities, isOrdinaryWord };
