// Sessions benchmark. Prints figures; asserts nothing.
//   1. The chart's Sessions tab over 300 sessions, mount to a drawn list, against a plain HTML list
//      of the same rows built in the same Chromium run (ratio below 1 is faster).
//   2. Frame gaps while typing at the end of a 5,000-word note with ghost text, the stash and the
//      risk scan all running, against a plain textarea holding the same text typed the same way.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const ROWS = Number(process.env.BENCH_ROWS ?? 300);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);

const outDir = mkdtempSync(path.join(tmpdir(), 'nuvo-bench-'));
await build({ configFile: path.join(here, 'sessions.vite.config.ts'), build: { outDir, emptyOutDir: true } });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const server = createServer((req, res) => {
  const file = path.join(outDir, path.normalize(decodeURIComponent((req.url ?? '/').split('?')[0])).replace(/^(\.\.[/\\])+/, ''));
  try {
    const body = readFileSync(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/sessions.html`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForFunction(() => Boolean(window.__bench));
  await page.evaluate((n) => window.__bench.prepare(n), ROWS);

  const baseline = [];
  const tab = [];
  for (let i = 0; i <= RUNS; i += 1) {
    const b = await page.evaluate(() => window.__bench.staticList());
    const t = await page.evaluate(() => window.__bench.sessionsTab());
    if (i > 0) {
      baseline.push(b);
      tab.push(t);
    }
  }
  console.log(`Sessions tab of ${ROWS} sessions, median of ${RUNS} runs`);
  console.log(`  static HTML list (build + first frame): ${fmt(median(baseline))}`);
  console.log(`  Sessions tab (mount to drawn list): ${fmt(median(tab))}`);
  console.log(`  ratio tab / static list: ${(median(tab) / median(baseline)).toFixed(2)}`);

  const sentence = ' the client felt hopeless on sunday but rang her sister and went for a walk';
  const frames = async (action) => {
    await page.evaluate(() => window.__bench.recordFrames());
    await action();
    return page.evaluate(() => window.__stopFrames());
  };
  const typeAtEnd = async (locator) => {
    await locator.click();
    await page.keyboard.press('Control+End');
    return frames(async () => {
      await page.keyboard.type(sentence, { delay: 60 });
      // Let the completion (450 ms), the stash (1000 ms) and the scan (2000 ms) all fire.
      await page.waitForTimeout(2600);
    });
  };
  await page.evaluate(() => window.__bench.plainTextarea());
  const plain = await typeAtEnd(page.locator('#plain'));

  await page.evaluate(() => window.__bench.openEditor());
  const typed = await typeAtEnd(page.getByTestId('section-SOAP-subjective'));
  const calls = await page.evaluate(() => window.__bench.calls());
  const over = typed.filter((gap) => gap > 50);
  const where = typed.map((gap, i) => (gap > 50 ? i : -1)).filter((i) => i >= 0);
  if (process.env.BENCH_DEBUG) console.log(`  at frames: ${where.join(', ')}`);
  console.log('Typing at the end of a 5,000-word note (60 ms between keys), ghost text, stash and risk scan active');
  console.log(`  aids that ran: completions ${calls.autocomplete}, risk scans ${calls.riskScan}`);
  console.log(
    `  plain textarea, same text and keys: longest gap ${fmt(Math.max(...plain))}, median ${fmt(median(plain))}, over 50 ms: ${plain.filter((gap) => gap > 50).length}`,
  );
  console.log(
    `  typing: frames ${typed.length}, longest gap ${fmt(Math.max(...typed))}, median ${fmt(median(typed))}, over 50 ms: ${over.length}`,
  );
  console.log(`  gaps over 50 ms: ${over.map((gap) => gap.toFixed(0)).join(', ') || 'none'}`);
  console.log(`  ratio longest gap editor / plain textarea: ${(Math.max(...typed) / Math.max(...plain)).toFixed(2)}`);
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
