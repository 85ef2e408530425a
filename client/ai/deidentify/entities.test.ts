import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  chunkText,
  configureEntityModel,
  deidentifyText,
  keptEntities,
  preloadNameModel,
  resetEntityModel,
  type RawEntity,
} from './entities';
import { countIdentifiers, scrubIdentifiers } from './scrub.logic';
import { suggestInitials } from './initials.logic';

beforeEach(() => resetEntityModel());

/** A stand-in model that tags every occurrence of the given words. */
const tagging =
  (tags: Record<string, string>, score = 0.99) =>
  async (chunk: string): Promise<RawEntity[]> =>
    Object.entries(tags).flatMap(([word, type]) =>
      [...chunk.matchAll(new RegExp(word, 'g'))].map((m) => ({
        entity_group: type,
        start: m.index,
        end: m.index + word.length,
        score,
      })),
    );

describe('nothing leaves the machine', () => {
  const blocked = vi.fn(() => {
    throw new Error('network used while scrubbing');
  });

  beforeEach(() => {
    for (const name of ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource']) vi.stubGlobal(name, blocked);
    vi.stubGlobal('navigator', { ...globalThis.navigator, sendBeacon: blocked });
  });
  afterEach(() => vi.unstubAllGlobals());

  test('scrubbing, counting, initials and the unavailable model make no request', async () => {
    const intake = 'Client name: Maria Gonzalez\nDOB: 04/02/1961, call 555-123-4567, maria@example.org';
    const scrubbed = scrubIdentifiers(intake);
    expect(countIdentifiers(scrubbed.text)).toBe(4);
    expect(suggestInitials(intake)).toBe('M.G.');
    expect(await preloadNameModel()).toBe(false);
    expect(await deidentifyText(intake)).toEqual({ ...scrubbed, nerApplied: false, nerUnavailable: true });
    expect(blocked).not.toHaveBeenCalled();
  });
});

describe('deidentifyText', () => {
  test('with a model: names, places and organisations the patterns missed are replaced', async () => {
    configureEntityModel(async () => tagging({ Okafor: 'PER', Fresno: 'LOC', 'Valley Clinic': 'ORG' }));
    const result = await deidentifyText('Seen by Okafor at Valley Clinic in Fresno on 03/14/2024.');
    expect(result).toEqual({
      text: 'Seen by [NAME] at [ORGANIZATION] in [ADDRESS] on [DATE].',
      redacted: ['DATE', 'ADDRESS', 'ORGANIZATION', 'NAME'],
      nerApplied: true,
      nerUnavailable: false,
    });
  });

  test('the model sees the pattern output, not the input, and never splits a placeholder', async () => {
    const seen: string[] = [];
    configureEntityModel(async () => async (chunk) => {
      seen.push(chunk);
      // "DATE" inside the placeholder, as a confused model might tag it
      const at = chunk.indexOf('DATE]');
      return [{ entity: 'B-LOC', start: at, end: at + 4, score: 0.9 }];
    });
    const result = await deidentifyText('Intake 03/14/2024');
    expect(seen).toEqual(['Intake [DATE]']);
    expect(result.text).toBe('Intake [DATE]');
    expect(result.nerApplied).toBe(true);
  });

  test('adjacent names from the model collapse into one', async () => {
    configureEntityModel(async () => tagging({ Ngozi: 'PER', Okafor: 'PER' }));
    expect((await deidentifyText('with Ngozi Okafor today')).text).toBe('with [NAME] today');
  });

  test('blank text skips the model', async () => {
    const model = vi.fn();
    configureEntityModel(model);
    expect(await deidentifyText('  \n ')).toEqual({ text: '  \n ', redacted: [], nerApplied: false, nerUnavailable: false });
    expect(model).not.toHaveBeenCalled();
  });

  test.each([
    ['no loader configured', null],
    ['the loader fails', async () => Promise.reject(new Error('missing weights'))],
  ])('%s: the pattern result, marked unavailable, never a failure', async (_, loader) => {
    configureEntityModel(loader);
    const result = await deidentifyText('call 555-123-4567');
    expect(result).toEqual({ text: 'call [PHONE]', redacted: ['PHONE'], nerApplied: false, nerUnavailable: true });
  });

  test('a failure in the middle of a run discards every entity found so far', async () => {
    let calls = 0;
    configureEntityModel(async () => async (chunk) => {
      calls += 1;
      if (calls === 2) throw new Error('out of memory');
      return tagging({ Okafor: 'PER' })(chunk);
    });
    const text = `${'Okafor was calm. '.repeat(100)}\n\n${'Okafor slept. '.repeat(50)}`;
    const result = await deidentifyText(text);
    expect(result.nerUnavailable).toBe(true);
    expect(result.text).toBe(scrubIdentifiers(text).text);
  });

  test('one failed load per page: later calls do not try again', async () => {
    const loader = vi.fn(async () => Promise.reject(new Error('offline')));
    configureEntityModel(loader);
    expect(await preloadNameModel()).toBe(false);
    expect((await deidentifyText('Seen today')).nerUnavailable).toBe(true);
    expect(await preloadNameModel()).toBe(false);
    expect(loader).toHaveBeenCalledTimes(1);
  });

  test('callers share one load', async () => {
    let finish: (value: (chunk: string) => Promise<RawEntity[]>) => void = () => {};
    const loader = vi.fn(() => new Promise<(chunk: string) => Promise<RawEntity[]>>((done) => (finish = done)));
    configureEntityModel(loader);
    const first = preloadNameModel();
    const second = deidentifyText('Seen by Okafor');
    finish(tagging({ Okafor: 'PER' }));
    expect(await first).toBe(true);
    expect((await second).text).toBe('Seen by [NAME]');
    expect(loader).toHaveBeenCalledTimes(1);
  });
});

describe('entities kept from the model', () => {
  const chunk = 'Ana Ruiz met Bo at [DATE] in Lima';
  test.each<[string, RawEntity[], string[]]>([
    ['tag with B-/I- prefix and token index', [{ entity: 'I-PER', index: 0, end: 3, score: 0.9 }], ['[NAME]@0']],
    ['low score', [{ entity_group: 'PER', start: 0, end: 3, score: 0.59 }], []],
    ['missing score', [{ entity_group: 'PER', start: 0, end: 3 }], []],
    ['unknown type', [{ entity_group: 'MISC', start: 0, end: 3, score: 0.9 }], []],
    ['missing offsets', [{ entity_group: 'PER', score: 0.9 }], []],
    ['empty span', [{ entity_group: 'PER', start: 3, end: 3, score: 0.9 }], []],
    ['overlaps a placeholder', [{ entity_group: 'LOC', start: 16, end: 20, score: 0.9 }], []],
    [
      'overlapping entities: the earlier, then the longer, wins',
      [
        { entity_group: 'PER', start: 4, end: 8, score: 0.9 },
        { entity_group: 'PER', start: 0, end: 3, score: 0.9 },
        { entity_group: 'PER', start: 0, end: 8, score: 0.9 },
        { entity_group: 'LOC', start: 29, end: 33, score: 0.9 },
      ],
      ['[NAME]@0', '[ADDRESS]@29'],
    ],
  ])('%s', (_, raw, kept) => {
    expect(keptEntities(raw, chunk).map((e) => `${e.placeholder}@${e.start}`)).toEqual(kept);
  });
});

describe('chunks', () => {
  test.each([
    ['exactly the size: one chunk', 'a'.repeat(1400), [1400]],
    ['one more: two chunks', 'a'.repeat(1401), [1400, 1]],
    ['a blank line in the last 15%', `${'a'.repeat(1300)}\n\n${'b'.repeat(500)}`, [1301, 501]],
    ['a line break in the last 15%', `${'a'.repeat(1250)}\n${'b'.repeat(500)}`, [1251, 500]],
    ['a sentence end in the last 15%', `${'a'.repeat(1200)}. ${'b'.repeat(500)}`, [1202, 500]],
    ['a break too early is ignored', `${'a'.repeat(100)}\n${'b'.repeat(1400)}`, [1400, 101]],
  ])('%s', (_, text, sizes) => {
    const chunks = chunkText(text);
    expect(chunks.map((c) => c.length)).toEqual(sizes);
    expect(chunks.join('')).toBe(text);
  });
});

describe('suggestInitials', () => {
  test.each([
    ['Client name: Maria Gonzalez', 'M.G.'],
    ['Patient Name: Gonzalez, Maria', 'M.G.'],
    ['client name - maria gonzalez\nMaria Gonzalez', 'M.G.'],
    ['Client Name:\n\nTomas Ruiz 03/14/1990', 'T.R.'],
    ['Client Name: 03/14/1990 Tomas Ruiz', 'T.R.'],
    ['Client name: Date Of Birth', ''],
    ['Client Name: Maria Gonzalez  DOB Name: x', ''],
    ['Client name:\nDOB: 1/2/90\nSelect One', ''],
    ['Maria Gonzalez came in', ''],
    ['', ''],
  ])('%j suggests %j', (text, initials) => {
    expect(suggestInitials(text)).toBe(initials);
  });
});
