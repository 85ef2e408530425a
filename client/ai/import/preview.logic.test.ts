import { describe, expect, test } from 'vitest';
import { canBuild, passesShown, previewFor, type FullRun } from './preview.logic';

const intake = 'Client name: Maria Gonzalez\nDOB: 04/02/1961, cell 555-123-4567. Seen with Okafor.';

describe('previewFor', () => {
  test('scrubbed: the pattern pass and its count', () => {
    expect(previewFor(intake, 'scrubbed', null)).toEqual({
      text: 'Client name: [NAME]\n[DATE-OF-BIRTH], cell [PHONE]. Seen with Okafor.',
      count: 3,
    });
  });

  test('the entity result is used only for the text it ran on', () => {
    const result = {
      text: 'Client name: [NAME]\n[DATE-OF-BIRTH], cell [PHONE]. Seen with [NAME].',
      redacted: [],
      nerApplied: true,
      nerUnavailable: false,
    };
    expect(previewFor(intake, 'scrubbed', { input: intake, result })).toEqual({ text: result.text, count: 4 });
    expect(previewFor(`${intake} More.`, 'scrubbed', { input: intake, result }).text).toContain('Okafor. More.');
    const unavailable = { ...result, text: 'ignored', nerApplied: false, nerUnavailable: true };
    expect(previewFor(intake, 'scrubbed', { input: intake, result: unavailable }).text).toContain('Okafor');
  });

  test.each<[string, FullRun | null, string]>([
    ['no run yet', null, 'patterns'],
    ['a run on older text', { input: 'older', result: { text: '', redacted: [], nerApplied: true, nerUnavailable: false } }, 'patterns'],
    [
      'the library failed, no model',
      { input: intake, result: { text: '', redacted: [], libraryApplied: false, nerApplied: false, nerUnavailable: true } },
      'patterns',
    ],
    [
      'the library ran, no model',
      { input: intake, result: { text: '[NAME]', redacted: [], libraryApplied: true, nerApplied: false, nerUnavailable: true } },
      'library',
    ],
    [
      'the model ran too',
      { input: intake, result: { text: '[NAME]', redacted: [], libraryApplied: true, nerApplied: true, nerUnavailable: false } },
      'model',
    ],
  ])('passes shown, %s: %s', (_, full, passes) => {
    expect(passesShown(intake, full)).toBe(passes);
  });

  test('the library result is previewed when the model is missing', () => {
    const result = { text: 'Seen with [NAME].', redacted: [], libraryApplied: true, nerApplied: false, nerUnavailable: true };
    expect(previewFor(intake, 'scrubbed', { input: intake, result })).toEqual({ text: 'Seen with [NAME].', count: 1 });
  });

  test('exact: the text as typed, nothing counted', () => {
    expect(previewFor(intake, 'exact', null)).toEqual({ text: intake, count: 0 });
  });
});

test.each([
  ['', false],
  ['a b c d e f g h i j k l m n o p q r s', false],
  ['a b c d e f g h i j k l m n o p q r s t', true],
])('%j can be built: %s', (input, ok) => {
  expect(canBuild(input)).toBe(ok);
});
