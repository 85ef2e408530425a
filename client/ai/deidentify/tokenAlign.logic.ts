import type { RawEntity } from './entities';

/**
 * The token-classification runtime labels word pieces but says nowhere where they sit in the
 * text. These rules find that out by walking the pieces over the text in order, the way a
 * WordPiece tokenizer cut it, and give up on a word rather than guess its place: a wrong offset
 * would blank out the wrong words and leave the name standing.
 */

export interface TokenSpan {
  start: number;
  end: number;
}

export interface TokenVocabulary {
  /** The token that stands for a whole word the vocabulary cannot spell. */
  unknown: string;
  /** Tokens the tokenizer adds around the text ([CLS], [SEP]...), the unknown one included. */
  special: readonly string[];
}

/** One labelled piece as the runtime reports it; `index` counts from the start of the ids. */
export interface TaggedToken {
  entity: string;
  score: number;
  index: number;
}

const CONTINUATION = '##';

/**
 * The tokenizer compares letters without case or accents in the uncased models and with them in
 * the cased ones; matching without both is right for either, since the order of pieces is fixed.
 */
function fold(codePoint: string): string {
  const c = codePoint.charCodeAt(0);
  // Plain ASCII, nearly all of a clinical note, needs no Unicode normalisation.
  if (codePoint.length === 1 && c < 128) return c >= 65 && c <= 90 ? String.fromCharCode(c + 32) : codePoint;
  return codePoint.normalize('NFD').toLowerCase().normalize('NFD').replace(/\p{M}/gu, '');
}

function foldEach(text: string): string {
  let out = '';
  for (const cp of text) out += fold(cp);
  return out;
}

/** Word-splitting punctuation as WordPiece's pre-tokenizer sees it: ASCII symbols and Unicode P*. */
function isPunctuation(ch: string): boolean {
  const c = ch.codePointAt(0) ?? 0;
  if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) return true;
  return c >= 128 && /\p{P}/u.test(ch);
}

const HAN = /\p{Script=Han}/u;
/** CJK ideographs, which the pre-tokenizer makes words of one character each. */
const isIdeograph = (ch: string) => ch >= '\u3400' && HAN.test(ch);
const SPACE = /\s/u;
// Control and format characters (zero-width joiners, soft hyphens...) are dropped before
// tokenizing, so they sit inside words without splitting them.
const DROPPED = /\p{C}/u;

interface Folded {
  text: string;
  /** For each unit of `text`, where its source character starts and ends in the original. */
  from: number[];
  to: number[];
}

function foldText(text: string): Folded {
  const out: Folded = { text: '', from: [], to: [] };
  let at = 0;
  for (const cp of text) {
    const next = at + cp.length;
    const c = cp.charCodeAt(0);
    const ascii = cp.length === 1 && c < 128;
    const space = ascii ? c === 32 || (c >= 9 && c <= 13) : SPACE.test(cp);
    const dropped = ascii ? c < 32 || c === 127 : DROPPED.test(cp);
    const folded = space ? ' ' : dropped ? '' : fold(cp);
    for (let i = 0; i < folded.length; i += 1) {
      out.from.push(at);
      out.to.push(next);
    }
    out.text += folded;
    at = next;
  }
  return out;
}

/**
 * Where each token lies in `text`, or null where it cannot be placed with certainty (and for the
 * tokens the tokenizer added that are not in the text). `tokens` are the tokenizer's own strings
 * in id order, special tokens included, so the index of a span is the runtime's token index.
 */
export function alignTokens(text: string, tokens: readonly string[], vocab: TokenVocabulary): (TokenSpan | null)[] {
  const f = foldText(text);
  const special = new Set(vocab.special);
  const spans: (TokenSpan | null)[] = tokens.map(() => null);
  let cursor = 0;
  // Index of the first piece of the word being read, or -1 when that word failed to align.
  let wordStart = -1;

  const skipSpace = () => {
    while (cursor < f.text.length && f.text[cursor] === ' ') cursor += 1;
  };
  const unitEnd = (from: number): number => {
    const first = String.fromCodePoint(f.text.codePointAt(from) ?? 0);
    if (isPunctuation(first) || isIdeograph(first)) return from + first.length;
    let end = from;
    while (end < f.text.length) {
      const ch = String.fromCodePoint(f.text.codePointAt(end) ?? 0);
      if (ch === ' ' || isPunctuation(ch) || isIdeograph(ch)) break;
      end += ch.length;
    }
    return end;
  };
  // A span runs on over characters that fold to nothing right after it (a decomposed accent, a
  // zero-width joiner), so that replacing it leaves none of them hanging.
  const span = (from: number, to: number): TokenSpan | null =>
    to > from ? { start: f.from[from] ?? 0, end: f.from[to] ?? text.length } : null;

  tokens.forEach((token, index) => {
    if (token === vocab.unknown) {
      // A word the vocabulary cannot spell becomes one unknown token: it covers one whole word.
      skipSpace();
      const end = unitEnd(cursor);
      spans[index] = span(cursor, end);
      cursor = end;
      wordStart = -1;
      return;
    }
    if (special.has(token)) {
      skipSpace();
      const literal = foldEach(token);
      if (f.text.startsWith(literal, cursor)) {
        spans[index] = span(cursor, cursor + literal.length);
        cursor += literal.length;
      }
      wordStart = -1;
      return;
    }
    const continues = token.startsWith(CONTINUATION) && token.length > CONTINUATION.length;
    if (!continues) skipSpace();
    else if (wordStart < 0) return; // the rest of a word already given up on
    const piece = foldEach(continues ? token.slice(CONTINUATION.length) : token);
    if (piece !== '' && f.text.startsWith(piece, cursor)) {
      spans[index] = span(cursor, cursor + piece.length);
      cursor += piece.length;
      if (!continues) wordStart = index;
      return;
    }
    // Lost inside this word: forget all of it, and pick up again at the next word.
    if (continues) for (let i = wordStart; i < index; i += 1) spans[i] = null;
    cursor = unitEnd(cursor);
    wordStart = -1;
  });
  return spans;
}

function tagOf(entity: string): { prefix: string; tag: string } {
  const match = /^([BIES])-(.+)$/.exec(entity);
  return match ? { prefix: match[1] ?? 'I', tag: match[2] ?? entity } : { prefix: 'I', tag: entity };
}

/**
 * The runtime's labelled pieces made into entities with character offsets: runs of one tag
 * become one entity, and an entity always covers whole words (a name tagged on its first piece
 * only is still blanked out whole). A word that could not be placed is left out, never guessed;
 * the entity's other words are still blanked out, each placed run of them as an entity of its own.
 */
export function entitiesFromTokens(
  tagged: readonly TaggedToken[],
  tokens: readonly string[],
  spans: readonly (TokenSpan | null)[],
): RawEntity[] {
  const isContinuation = (i: number) => (tokens[i] ?? '').startsWith(CONTINUATION);
  const groups: { tag: string; first: number; last: number; scores: number[] }[] = [];
  const sorted = [...tagged].filter((t) => Number.isInteger(t.index)).sort((a, b) => a.index - b.index);
  for (const token of sorted) {
    const { prefix, tag } = tagOf(token.entity);
    const open = groups.at(-1);
    const extends_ =
      open && open.tag === tag && token.index === open.last + 1 && (isContinuation(token.index) || (prefix !== 'B' && prefix !== 'S'));
    if (open && extends_) {
      open.last = token.index;
      open.scores.push(token.score);
    } else {
      groups.push({ tag, first: token.index, last: token.index, scores: [token.score] });
    }
  }
  const entities: RawEntity[] = [];
  for (const group of groups) {
    let { first, last } = group;
    while (first > 0 && isContinuation(first)) first -= 1;
    while (last + 1 < tokens.length && isContinuation(last + 1)) last += 1;
    const score = group.scores.reduce((sum, s) => sum + s, 0) / group.scores.length;
    // The placed run of whole words being gathered; start is -1 while there is none.
    let start = -1;
    let end = -1;
    const close = () => {
      if (start >= 0) entities.push({ entity_group: group.tag, score, start, end });
      start = -1;
    };
    for (let word = first; word <= last;) {
      let next = word + 1;
      while (next <= last && isContinuation(next)) next += 1;
      const pieces = spans.slice(word, next);
      const head = pieces[0];
      const tail = pieces.at(-1);
      // A word counts only with every piece placed: a part of one would leave the rest standing.
      if (head && tail && pieces.length === next - word && pieces.every((s) => s)) {
        if (start < 0) start = head.start;
        end = tail.end;
      } else close();
      word = next;
    }
    close();
  }
  return entities;
}
