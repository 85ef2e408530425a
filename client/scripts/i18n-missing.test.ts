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
