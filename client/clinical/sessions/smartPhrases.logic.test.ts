import { describe, expect, it } from 'vitest';
import { applyPhrase, matchPhrases, MAX_PICKS, phraseTrigger, readPhrases, type SmartPhrase } from './smartPhrases.logic';

describe('phrase trigger', () => {
  // The caret is where "|" stands.
  it.each<[string, string, { start: number; query: string } | null]>([
    ['at the start of the text', '.mse|', { start: 0, query: 'mse' }],
    ['a bare dot at the start', '.|', { start: 0, query: '' }],
    ['after a blank', 'Calm. .deny|', { start: 6, query: 'deny' }],
    ['after a line break', 'Calm\n.hw|', { start: 5, query: 'hw' }],
    ['digits and underscores count', 'x .plan_2|', { start: 2, query: 'plan_2' }],
    ['accented letters count', 'x .séance|', { start: 2, query: 'séance' }],
    ['not at the end of a sentence', 'Slept well.|', null],
    ['not inside a number', 'Dose 2.5|', null],
    ['not once a blank follows the trigger', '.mse |', null],
    ['not with other characters after the dot', 'x .a-b|', null],
    ['only up to the caret', '.ms|e', { start: 0, query: 'ms' }],
  ])('%s', (_name, typed, expected) => {
    const caret = typed.indexOf('|');
    const text = typed.replace('|', '');
    const found = phraseTrigger(text, caret);
    expect(found && { start: found.start, query: found.query }).toEqual(expected);
    if (found) expect(found.end).toBe(caret);
  });

  it('does not open over a selection', () => {
    expect(phraseTrigger('.mse', 4, 2)).toBeNull();
  });
});

describe('matching and inserting', () => {
  const phrases: SmartPhrase[] = [
    { trigger: 'denysi', title: 'Denies SI/HI', body: 'Client denies SI/HI.' },
    { trigger: 'mse', title: 'Mental status exam', body: 'A&O x4.' },
    { trigger: 'hw', title: 'Homework', body: 'Homework: thought record.' },
  ];

  it.each<[string, string[]]>([
    ['', ['denysi', 'mse', 'hw']],
    ['DENY', ['denysi']],
    ['status', ['mse']],
    ['s', ['denysi', 'mse']],
    ['zzz', []],
  ])('"%s" matches trigger or title, ignoring case', (query, triggers) => {
    expect(matchPhrases(phrases, query).map((p) => p.trigger)).toEqual(triggers);
  });

  it('offers at most forty', () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ trigger: `p${i}`, title: 'x', body: 'y' }));
    expect(matchPhrases(many, 'p')).toHaveLength(MAX_PICKS);
  });

  it('replaces only the trigger and puts the caret after the body', () => {
    const text = 'Calm today. .den and more';
    const trigger = phraseTrigger(text, 16)!;
    expect(applyPhrase(text, trigger, 'Client denies SI/HI.')).toEqual({
      text: 'Calm today. Client denies SI/HI. and more',
      caret: 32,
    });
  });

  it('keeps only well-formed phrases from the service', () => {
    expect(readPhrases([{ trigger: 'a', title: 'b', body: 'c' }, { trigger: 1 }, null, 'x'])).toEqual([
      { trigger: 'a', title: 'b', body: 'c' },
    ]);
    expect(readPhrases({ error: 'x' })).toEqual([]);
  });
});
