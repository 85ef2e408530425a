// @vitest-environment node
import { describe, expect, it } from 'vitest';
// @ts-expect-error: a plain script without type declarations
import { extractPhrases } from './i18n-missing.mjs';

describe('phrase extraction', () => {
  it('finds literal first arguments of translate() exactly as the code sees them, and nothing else', () => {
    const source = [
      "translate('It\\'s ready.');",
      'translate("Line one\\nline two");',
      'translate(`Nuvo {version} is ready`);',
      'translate(`Hello ${name}`);',
      'translate(title);',
      "other.translate('Not ours?');",
      "t('nav.home');",
      '<Text>{translate("In JSX")}</Text>;',
    ].join('\n');
    const phrases = (extractPhrases('sample.tsx', source) as { phrase: string }[]).map((found) => found.phrase);
    expect(phrases).toEqual(["It's ready.", 'Line one\nline two', 'Nuvo {version} is ready', 'In JSX']);
  });
});

describe('phrases kept in tables', () => {
  it('finds phrase() and unbuilt() arguments and both branches of a conditional', () => {
    const source = [
      "const LABELS = { a: phrase('Risk') };",
      "const page = unbuilt('Genogram');",
      "translate(done ? 'Done' : 'Cancel');",
      "translate(x ? label : 'Only this');",
    ].join('\n');
    const phrases = (extractPhrases('sample.ts', source) as { phrase: string }[]).map((found) => found.phrase);
    expect(phrases).toEqual(['Risk', 'Genogram', 'Done', 'Cancel', 'Only this']);
  });
});
