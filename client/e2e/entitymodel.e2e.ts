import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test as base, expect } from '@playwright/test';
import { build } from 'vite';
import { signIn, startOwnService } from './support';
import { writeTinyNerModel } from './tinyNerModel';

/**
 * The chart import's smart scrub with a real entity model in the browser edition: a build of the
 * client told where the model lives, served with the model folder beside it under the service's
 * own policy (scripts and WebAssembly from this origin only), and a model written here.
 */

const here = path.dirname(fileURLToPath(import.meta.url));
const clientDir = path.resolve(here, '..');

const test = base.extend<object, { modelService: string }>({
  modelService: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, provide) => {
      const dist = mkdtempSync(path.join(tmpdir(), 'nuvo-model-dist-'));
      process.env.NUVO_ENTITY_MODEL_ROOT = '/models/';
      try {
        await build({ root: clientDir, configFile: path.join(clientDir, 'vite.config.ts'), logLevel: 'silent', build: { outDir: dist } });
      } finally {
        delete process.env.NUVO_ENTITY_MODEL_ROOT;
      }
      writeTinyNerModel(path.join(dist, 'models'));
      const { baseURL, stop } = await startOwnService(['--client-dist', dist]);
      await provide(baseURL);
      stop();
      rmSync(dist, { recursive: true, force: true });
    },
    { scope: 'worker', timeout: 180_000 },
  ],
  baseURL: async ({ modelService }, provide) => provide(modelService),
});

// Both tests in one worker, so the build above is made once.
test.describe.configure({ mode: 'default' });

test('pasted text is scrubbed by the entity model as well as the patterns, all in the page', async ({ page, baseURL }) => {
  const outside: string[] = [];
  page.on('request', (request) => {
    if (new URL(request.url()).origin !== baseURL) outside.push(request.url());
  });
  const modelFiles: string[] = [];
  page.on('response', (response) => {
    if (new URL(response.url()).pathname.startsWith('/models/'))
      modelFiles.push(`${response.status()} ${new URL(response.url()).pathname}`);
  });

  const runtimeFiles: string[] = [];
  page.on('request', (request) => {
    if (/transformers|entityRuntime|\.wasm$/.test(new URL(request.url()).pathname)) runtimeFiles.push(request.url());
  });

  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  await expect(page.getByRole('navigation', { name: 'Workspace navigation' })).toBeVisible();
  // Pages that never scrub never load the runtime or its WebAssembly.
  expect(runtimeFiles).toEqual([]);
  await page.goto('/m/paste');
  await page.getByLabel('Pasted text').fill('Seen by Okafor at Valley Clinic in Fresno on 03/14/2024. Okafor met Zoë in Lima.');

  const preview = page.getByTestId('scrub-preview');
  // Only the entity passes know these words: the patterns alone leave every one of them. The
  // entity library also takes "Zoë", which the tiny test model does not know.
  await expect(preview).toHaveText('Seen by [NAME] at [ORGANIZATION] in [ADDRESS] on [DATE]. [NAME] met [NAME] in [ADDRESS].');
  await expect(page.getByText('basic scrub active')).toHaveCount(0);
  await expect(page.getByText('Loading smart de-identification… (one-time download)')).toHaveCount(0);
  await expect(page.getByText(/^Preview after scrubbing - 7 identifiers removed\./)).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('chart-import-model-ready.png'), fullPage: true });

  expect(modelFiles).toEqual(
    expect.arrayContaining([
      '200 /models/Xenova/bert-base-NER/config.json',
      '200 /models/Xenova/bert-base-NER/tokenizer.json',
      '200 /models/Xenova/bert-base-NER/onnx/model_quantized.onnx',
    ]),
  );
  expect(outside).toEqual([]);
  expect(runtimeFiles.length).toBeGreaterThan(0);
});

test('without the weights the page says "basic scrub active" and the patterns still scrub', async ({ page }) => {
  await page.route('**/models/**/*.onnx', (route) => route.fulfill({ status: 404, body: 'Not found' }));
  await signIn(page, 'trainee@demo.nuvo.test');
  await expect(page).not.toHaveURL(/\/login/);
  await page.goto('/m/paste');
  await page.getByLabel('Pasted text').fill('Seen by Okafor in Fresno on 03/14/2024, call 555-123-4567.');
  await expect(page.getByText('basic scrub active')).toBeVisible();
  await expect(page.getByTestId('scrub-preview')).toHaveText('Seen by Okafor in Fresno on [DATE], call [PHONE].');
  await page.getByRole('button', { name: 'Build chart with Nuvo' }).click();
  await expect(page.getByRole('heading', { name: 'Review the chart draft' })).toBeVisible();
});
