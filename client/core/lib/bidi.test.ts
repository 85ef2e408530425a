import { describe, expect, it } from 'vitest';
import { isolate, plainDirection } from './bidi';

describe('service text direction', () => {
  it.each([
    // text, shown in order, isolated
    ['Ann\u202Egnp.exe\u202C', 'Anngnp.exe', '\u2068Anngnp.exe\u2069'],
    ['C-12\u202E', 'C-12', '\u2068C-12\u2069'],
    ['\u2067x\u2069\u2069 tail', 'x tail', '\u2068x tail\u2069'],
    ['\u202A\u202B\u202D\u2066\u2068', '', ''],
    // Hebrew and Arabic letters and plain marks are content, not controls.
    ['שלום \u200F(1)', 'שלום \u200F(1)', '\u2068שלום \u200F(1)\u2069'],
    ['مريم', 'مريم', '\u2068مريم\u2069'],
    ['', '', ''],
  ])('%j shows as %j', (text, plain, isolated) => {
    expect(plainDirection(text)).toBe(plain);
    expect(isolate(text)).toBe(isolated);
  });

  it('isolates numbers and leaves missing values empty', () => {
    expect(isolate(40)).toBe('\u206840\u2069');
    expect(isolate(null)).toBe('');
    expect(isolate(undefined)).toBe('');
  });
});
