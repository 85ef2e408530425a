import { beforeEach, describe, expect, test, vi } from 'vitest';
import { configureEntityLibrary, configureEntityModel, deidentifyText, preloadEntityLibrary, resetEntityModel } from './entities';
import { entityLibrary } from './entityLibrary';
import { scrubIdentifiers } from './scrub.logic';

beforeEach(() => {
  resetEntityModel();
  configureEntityLibrary(async () => entityLibrary);
});

const scrubbed = async (text: string) => (await deidentifyText(text)).text;

describe('a name found once goes wherever it recurs', () => {
  test.each([
    [
      'surname alone, later',
      'Client name: Ottilie Marchetti\nSeen today. Marchetti reports low mood.',
      'Client name: [NAME]\nSeen today. [NAME] reports low mood.',
    ],
    ['first name alone, at a sentence start', 'Met with Desmond Achterberg. Desmond was tearful.', 'Met with [NAME]. [NAME] was tearful.'],
    ['possessive', "Her husband Jorge came. Jorge's shifts are long.", "Her husband [NAME] came. [NAME]'s shifts are long."],
    ['a name the first-name list found', 'We met, Sarah and I. Sarah cried.', 'We met, [NAME] and I. [NAME] cried.'],
  ])('%s', async (_, text, output) => {
    expect(await scrubbed(text)).toBe(output);
  });

  test('an ordinary word that is also a name is removed only where its context makes it one', async () => {
    expect(await scrubbed('Her son Mark visited. Mark improvement in mood.')).toBe('Her son [NAME] visited. Mark improvement in mood.');
    expect(await scrubbed('Mark improvement in mood. Hope is returning.')).toBe('Mark improvement in mood. Hope is returning.');
  });
});

describe('places and organisations', () => {
  test.each([
    ['city and state code', 'She lives in Portland OR with her sister.', 'She lives in [ADDRESS] with her sister.'],
    ['city and state name', 'He grew up in Duluth, Minnesota.', 'He grew up in [ADDRESS].'],
    ['city, state and postal code', 'Moved to Tacoma, WA 98405 last year.', 'Moved to [ADDRESS] [ZIP] last year.'],
    ['employer after its verb', 'She works as a process engineer at Intel.', 'She works as a process engineer at [ORGANIZATION].'],
    ['hospital by its name', 'Discharged from Larkspur Valley Hospital on Friday.', 'Discharged from [ORGANIZATION] on Friday.'],
    ['school by its name', 'He attends Pinecrest Middle School.', 'He attends [ORGANIZATION].'],
    ['a credential is not a state', 'Signed: Ana Ruiz, MD', 'Signed: [NAME], MD'],
    [
      'a kind of place is not a named one',
      'Finished High School; seen at the Mental Health Center.',
      'Finished High School; seen at the Mental Health Center.',
    ],
  ])('%s', async (_, text, output) => {
    expect(await scrubbed(text)).toBe(output);
  });
});

describe('which passes ran', () => {
  test('the library ran: flagged, with one label per entity after the pattern labels', async () => {
    const result = await deidentifyText('Call 555-123-4567. She works at Intel in Portland OR.');
    expect(result).toEqual({
      text: 'Call [PHONE]. She works at [ORGANIZATION] in [ADDRESS].',
      redacted: ['PHONE', 'ADDRESS', 'ORGANIZATION'],
      libraryApplied: true,
      nerApplied: false,
      nerUnavailable: true,
    });
  });

  test('a library that fails to load leaves the pattern result, says so, and is tried again next time', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('chunk lost')).mockResolvedValue(entityLibrary);
    configureEntityLibrary(load);
    const text = 'She works at Intel, call 555-123-4567';
    expect(await deidentifyText(text)).toEqual({
      ...scrubIdentifiers(text),
      libraryApplied: false,
      nerApplied: false,
      nerUnavailable: true,
    });
    expect(await preloadEntityLibrary()).toBe(true);
    expect((await deidentifyText(text)).text).toBe('She works at [ORGANIZATION], call [PHONE]');
  });

  test('the model, when installed, runs after the library over its output', async () => {
    const seen: string[] = [];
    configureEntityModel(async () => async (chunk) => {
      seen.push(chunk);
      const at = chunk.indexOf('the union');
      return at < 0 ? [] : [{ entity_group: 'ORG', start: at, end: at + 9, score: 0.9 }];
    });
    const result = await deidentifyText('She works at Intel and joined the union');
    expect(seen).toEqual(['She works at [ORGANIZATION] and joined the union']);
    expect(result).toMatchObject({ text: 'She works at [ORGANIZATION] and joined [ORGANIZATION]', libraryApplied: true, nerApplied: true });
  });
});
