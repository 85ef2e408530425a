import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { PDFDocument } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { buildTextPdf, cleanText, wrapLine } from './textPdf';

const require = createRequire(import.meta.url);
const fonts = {
  regular: new Uint8Array(readFileSync(require.resolve('dejavu-fonts-ttf/ttf/DejaVuSans.ttf'))),
  bold: new Uint8Array(readFileSync(require.resolve('dejavu-fonts-ttf/ttf/DejaVuSans-Bold.ttf'))),
};

describe('wrapLine', () => {
  const byChars = (s: string) => s.length;
  it.each([
    ['fits on one line', 'short words here', 20, ['short words here']],
    ['breaks between words', 'one two three four', 9, ['one two', 'three', 'four']],
    ['splits a word longer than the line', 'abcdefghijkl xy', 5, ['abcde', 'fghij', 'kl xy']],
    ['keeps an empty paragraph as a blank line', '', 10, ['']],
  ])('%s', (_name, text, width, expected) => {
    expect(wrapLine(text, width, byChars)).toEqual(expected);
  });
});

describe('buildTextPdf', () => {
  it('prints typed text literally, over several pages, and names characters the font lacks', async () => {
    const hostile = '<script>alert(1)</script> %PDF-1.7 ) Tj (injected) Tj';
    const long = Array.from({ length: 400 }, (_, i) => `Line ${i}: dosage 12.5 mg on 2026-12-01, PHQ-9 = 14.`).join('\n');
    const result = await buildTextPdf(
      {
        title: 'Progress note — Ana Núñez',
        meta: ['Session 2026-12-12'],
        blocks: [
          { heading: 'Subjective', text: hostile },
          { heading: 'Plan', text: `${long}\n患者` },
        ],
        footer: 'Confidential',
      },
      fonts,
    );
    expect(result.pages).toBeGreaterThan(1);
    expect(result.missingCharacters).toEqual(['患', '者']);
    const parsed = await PDFDocument.load(result.bytes);
    expect(parsed.getPageCount()).toBe(result.pages);
    expect(parsed.getTitle()).toBe('Progress note — Ana Núñez');
  });

  it('drops control characters but keeps line breaks and tabs as spaces', () => {
    expect(cleanText('a\u0007b\r\nc\td')).toBe('ab\nc    d');
  });
});
