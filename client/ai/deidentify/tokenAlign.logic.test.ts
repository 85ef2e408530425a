import { describe, expect, test } from 'vitest';
import { alignTokens, entitiesFromTokens, type TaggedToken } from './tokenAlign.logic';

const vocab = { unknown: '[UNK]', special: ['[CLS]', '[SEP]', '[UNK]', '[PAD]'] };

/** Each token with the text it was placed on, "-" where it was not placed. */
function placed(text: string, tokens: string[]): string[] {
  return alignTokens(text, tokens, vocab).map((span) => (span ? text.slice(span.start, span.end) : '-'));
}

describe('alignTokens', () => {
  test.each<[string, string, string[], string[]]>([
    [
      'word pieces and punctuation',
      "Okafor's visit.",
      ['[CLS]', 'Oka', '##for', "'", 's', 'visit', '.', '[SEP]'],
      ['-', 'Oka', 'for', "'", 's', 'visit', '.', '-'],
    ],
    [
      'an uncased tokenizer: case and accents differ',
      'Zoë  ÁLVAREZ',
      ['[CLS]', 'zoe', 'al', '##varez', '[SEP]'],
      ['-', 'Zoë', 'ÁL', 'VAREZ', '-'],
    ],
    ['decomposed accents in the text', 'Zoe\u0308 came', ['zoe', 'came'], ['Zoe\u0308', 'came']],
    ['a zero-width character inside a word', 'Oka\u200Bfor', ['Oka', '##for'], ['Oka\u200B', 'for']],
    [
      'an unknown word covers the whole word and the next one still aligns',
      'met Ωmega-7 in Lima',
      ['met', '[UNK]', '-', '7', 'in', 'Lima'],
      ['met', 'Ωmega', '-', '7', 'in', 'Lima'],
    ],
    ['ideographs are words of one character', '李明 in Lima', ['[UNK]', '[UNK]', 'in', 'Lima'], ['李', '明', 'in', 'Lima']],
    [
      'a piece that does not match drops its whole word, then alignment resumes',
      'Okafor met Ana',
      ['Oka', '##fur', 'met', 'Ana'],
      ['-', '-', 'met', 'Ana'],
    ],
    ['a word that does not match is skipped, not searched for', 'Ana met Ana', ['Bo', 'met', 'Ana'], ['-', 'met', 'Ana']],
    [
      'a special token written in the text',
      'see [SEP] here',
      ['[CLS]', 'see', '[SEP]', 'here', '[SEP]'],
      ['-', 'see', '[SEP]', 'here', '-'],
    ],
  ])('%s', (_, text, tokens, expected) => {
    expect(placed(text, tokens)).toEqual(expected);
  });
});

describe('entitiesFromTokens', () => {
  const text = 'Dr Okafor met Ana Ruiz at Valley Clinic';
  const tokens = ['[CLS]', 'Dr', 'Oka', '##for', 'met', 'Ana', 'Ru', '##iz', 'at', 'Valley', 'Clinic', '[SEP]'];
  const spans = alignTokens(text, tokens, vocab);
  const tag = (index: number, entity: string, score = 0.9): TaggedToken => ({ index, entity, score });
  const found = (tagged: TaggedToken[], s = spans) =>
    entitiesFromTokens(tagged, tokens, s).map((e) => `${e.entity_group}:${text.slice(e.start ?? 0, e.end ?? 0)}`);

  test.each<[string, TaggedToken[], string[]]>([
    ['B then I of one tag is one entity', [tag(5, 'B-PER'), tag(6, 'I-PER'), tag(7, 'I-PER')], ['PER:Ana Ruiz']],
    ['a second B starts another', [tag(5, 'B-PER'), tag(6, 'B-PER'), tag(7, 'I-PER')], ['PER:Ana', 'PER:Ruiz']],
    ['a tag on the first piece only still covers the whole word', [tag(2, 'B-PER')], ['PER:Okafor']],
    ['a tag on a later piece only covers the whole word too', [tag(7, 'I-PER')], ['PER:Ruiz']],
    ['a gap between tokens of one tag makes two', [tag(2, 'B-PER'), tag(5, 'I-PER')], ['PER:Okafor', 'PER:Ana']],
    ['a change of tag makes two', [tag(9, 'B-ORG'), tag(10, 'I-LOC')], ['ORG:Valley', 'LOC:Clinic']],
  ])('%s', (_, tagged, expected) => {
    expect(found(tagged)).toEqual(expected);
  });

  test('the score is the mean of the tagged pieces', () => {
    const [entity] = entitiesFromTokens([tag(9, 'B-ORG', 0.9), tag(10, 'I-ORG', 0.5)], tokens, spans);
    expect(entity?.score).toBeCloseTo(0.7);
  });

  test('an entity with a piece that could not be placed is dropped, never guessed', () => {
    const unplaced = spans.map((span, i) => (i === 3 ? null : span));
    expect(found([tag(2, 'B-PER'), tag(5, 'B-PER')], unplaced)).toEqual(['PER:Ana']);
  });

  // A word alignment gave up on stays as it is, but the rest of the name must not stay with it.
  test.each<[string, number[], TaggedToken[], string[]]>([
    ['the last word unplaced', [6, 7], [tag(5, 'B-PER'), tag(6, 'I-PER'), tag(7, 'I-PER')], ['PER:Ana']],
    ['the first word unplaced', [5], [tag(5, 'B-PER'), tag(6, 'I-PER'), tag(7, 'I-PER')], ['PER:Ruiz']],
    ['a word unplaced in the middle', [4], [tag(2, 'B-PER'), tag(3, 'I-PER'), tag(4, 'I-PER'), tag(5, 'I-PER')], ['PER:Okafor', 'PER:Ana']],
  ])('the placed words of an entity are kept: %s', (_, unplacedAt, tagged, expected) => {
    const unplaced = spans.map((span, i) => (unplacedAt.includes(i) ? null : span));
    expect(found(tagged, unplaced)).toEqual(expected);
  });
});
