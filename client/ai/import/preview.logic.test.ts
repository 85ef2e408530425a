import { describe, expect, test } from 'vitest';
import { canBuild, previewFor } from './preview.logic';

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
