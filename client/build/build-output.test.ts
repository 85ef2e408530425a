// @vitest-environment node
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const root = fileURLToPath(new URL('..', import.meta.url));
const outDir = mkdtempSync(join(tmpdir(), 'nuvo-dist-'));
const read = (file: string) => readFileSync(join(outDir, file), 'utf8');

describe('production build', () => {
  beforeAll(async () => {
    process.env.NUVO_BUILD_COMMIT = 'c0ffee123456';
    try {
      await build({ root, configFile: join(root, 'vite.config.ts'), logLevel: 'silent', build: { outDir } });
    } finally {
      delete process.env.NUVO_BUILD_COMMIT;
    }
  }, 120_000);
  afterAll(() => rmSync(outDir, { recursive: true, force: true }));

  it('entry document: nonce on every external script, plain inline scripts for the look and the worker', () => {
    const html = read('index.html');
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    const external = scripts.filter(([, attrs]) => /\ssrc=/.test(attrs ?? ''));
    const inline = scripts.filter(([, attrs]) => !/\ssrc=/.test(attrs ?? ''));
    expect(external.length).toBeGreaterThan(0);
    for (const [, attrs] of external) expect(attrs).toContain('nonce="__NUVO_SCRIPT_NONCE__"');
    // Inline scripts are allowed by their hashes, never by the nonce.
    expect(inline.map(([, , body]) => body)).toEqual([
      expect.stringContaining('data-mantine-color-scheme'),
      expect.stringContaining("navigator.serviceWorker.register('/sw.js')"),
    ]);
    for (const [, attrs] of inline) expect(attrs).not.toContain('nonce');
    expect(html).toContain('<div id="root"></div>');
    expect(html).not.toContain('__NUVO_STYLE_NONCE__');
  });

  it('build.json and the worker cache name carry the same commit', () => {
    const info = JSON.parse(read('build.json')) as { commit: string; builtAt: string };
    expect(info.commit).toBe('c0ffee123456');
    expect(new Date(info.builtAt).toISOString()).toBe(info.builtAt);
    const worker = read('sw.js');
    expect(worker).toContain("'nuvo-' + 'c0ffee123456'");
    expect(worker).not.toContain('__NUVO_BUILD_COMMIT__');
  });

  it('a build told of no entity model ships none of its runtime', () => {
    const assets = readdirSync(join(outDir, 'assets'));
    expect(assets.filter((name) => /\.wasm$|^transformers|^entityRuntime/.test(name))).toEqual([]);
  });
});
