// What every browser benchmark here needs: its page built into a temporary folder, served on a
// free port, and opened in headless Chromium with the page's `window.__bench` ready.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { build, createServer as createViteServer } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

export const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
export const fmt = (ms) => `${ms.toFixed(1)} ms`;

/** Builds `configFile` (beside this file), serves it and opens `html`; `close()` undoes all three. */
export async function openBenchPage({ configFile, html }) {
  const outDir = mkdtempSync(path.join(tmpdir(), 'nuvo-bench-'));
  await build({ configFile: path.join(here, configFile), build: { outDir, emptyOutDir: true } });

  const server = createServer((req, res) => {
    const file = path.join(outDir, path.normalize(decodeURIComponent((req.url ?? '/').split('?')[0])).replace(/^(\.\.[/\\])+/, ''));
    try {
      const body = readFileSync(file.endsWith(path.sep) ? path.join(file, html) : file);
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  const close = async () => {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
  };
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    page.on('pageerror', (error) => console.error('page error:', error.message));
    await page.goto(`http://127.0.0.1:${server.address().port}/${html}`);
    await page.waitForFunction(() => Boolean(window.__bench));
    return { page, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Modules of the client (paths from its root), run in Node as they ship, for benchmarks without a page. */
export async function loadModules(...files) {
  const vite = await createViteServer({
    configFile: false,
    root: path.join(here, '..'),
    logLevel: 'warn',
    server: { middlewareMode: true, hmr: false },
    appType: 'custom',
  });
  try {
    return await Promise.all(files.map((file) => vite.ssrLoadModule(file)));
  } finally {
    await vite.close();
  }
}
