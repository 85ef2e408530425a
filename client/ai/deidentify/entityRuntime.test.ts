// @vitest-environment node
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { writeTinyNerModel, type TinyNerModel } from '../../e2e/tinyNerModel';
import { configureEntityModel, deidentifyText, preloadNameModel, resetEntityModel } from './entities';
import { localEntityModel } from './entityRuntime';
import { scrubIdentifiers } from './scrub.logic';

// The real runtime (its Node build, on the native ONNX runtime) over a model written here.

const roots: string[] = [];
function freshModel(): TinyNerModel {
  const root = mkdtempSync(join(tmpdir(), 'nuvo-ner-'));
  roots.push(root);
  return writeTinyNerModel(root);
}
afterAll(() => roots.forEach((root) => rmSync(root, { recursive: true, force: true })));

const network = vi.fn(() => Promise.reject(new Error('network used while scrubbing')));
beforeEach(() => {
  resetEntityModel();
  vi.stubGlobal('fetch', network);
});
afterEach(() => {
  vi.unstubAllGlobals();
  network.mockClear();
});

describe('the entity runtime over a model on this machine', () => {
  test('names, places and organisations are replaced where they stand, and nothing is fetched', async () => {
    configureEntityModel(localEntityModel(freshModel().root));
    // "Okafor" is two word pieces and comes twice; "Zoë" is not in the vocabulary; the model
    // tags "DATE" inside the date placeholder as a place.
    const text = 'Seen by Okafor at Valley Clinic in Fresno on 03/14/2024. Okafor met Zoë in Lima.';
    expect(await deidentifyText(text)).toEqual({
      text: 'Seen by [NAME] at [ORGANIZATION] in [ADDRESS] on [DATE]. [NAME] met Zoë in [ADDRESS].',
      redacted: ['DATE', 'ADDRESS', 'NAME', 'ADDRESS', 'ORGANIZATION', 'NAME'],
      nerApplied: true,
      nerUnavailable: false,
    });
    expect(network).not.toHaveBeenCalled();
  });

  test("a long text is read in chunks, each within the model's sequence limit, at the right offsets", async () => {
    configureEntityModel(localEntityModel(freshModel().root));
    const text = `${'Okafor was calm. '.repeat(90)}\n\nSeen in Lima by Okafor.`;
    const result = await deidentifyText(text);
    expect(result.nerApplied).toBe(true);
    expect(result.text).toBe(`${'[NAME] was calm. '.repeat(90)}\n\nSeen in [ADDRESS] by [NAME].`);
  });

  test.each<[string, (model: TinyNerModel) => void]>([
    ['missing weights', (model) => rmSync(model.weights)],
    ['corrupt weights', (model) => writeFileSync(model.weights, 'not a model')],
    ['missing tokenizer', (model) => rmSync(join(model.dir, 'tokenizer.json'))],
    ['no model folder at all', (model) => rmSync(model.dir, { recursive: true })],
  ])('%s: the pattern result, marked unavailable, and no second attempt', async (_, breakIt) => {
    const model = freshModel();
    breakIt(model);
    const load = vi.fn(localEntityModel(model.root));
    configureEntityModel(load);
    const text = 'Seen by Okafor, call 555-123-4567';
    const unavailable = { ...scrubIdentifiers(text), nerApplied: false, nerUnavailable: true };
    expect(await deidentifyText(text)).toEqual(unavailable);
    writeTinyNerModel(model.root);
    expect(await preloadNameModel()).toBe(false);
    expect(await deidentifyText(text)).toEqual(unavailable);
    expect(load).toHaveBeenCalledTimes(1);
    expect(network).not.toHaveBeenCalled();
  });
});
