// Note drafting benchmark. Prints figures; asserts nothing.
//   1. Time to the first streamed word and to the finished draft on the Workspace page, against
//      reading the same stream with a bare fetch in the same page (the client's own overhead).
//   2. A 50 MB recording sent by the page's resumable piecewise upload, against one plain curl
//      upload of the same file to a discarding server on the same loopback, in the same run.
// Needs the client build (dist/) and devservice's build (../devservice/dist).
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const UPLOAD_MB = Number(process.env.BENCH_UPLOAD_MB ?? 50);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const service = spawn(
  process.execPath,
  [
    path.join(here, '..', '..', 'devservice', 'dist', 'main.js'),
    '--port',
    '0',
    '--db',
    ':memory:',
    '--demo',
    '--client-dist',
    path.join(here, '..', 'dist'),
    '--log-level',
    'warn',
  ],
  { stdio: ['ignore', 'pipe', 'inherit'] },
);
const base = await new Promise((resolve, reject) => {
  let seen = '';
  service.stdout.on('data', (chunk) => {
    seen += chunk;
    const match = /listening on (http:\/\/[^\s]+)/.exec(seen);
    if (match) resolve(match[1]);
  });
  service.on('exit', () => reject(new Error('devservice stopped before listening')));
});

const sink = createServer((req, res) => {
  req.on('data', () => {});
  req.on('end', () => res.end('{}'));
});
await new Promise((resolve) => sink.listen(0, '127.0.0.1', resolve));
const dir = mkdtempSync(path.join(tmpdir(), 'nuvo-scribe-bench-'));
const recording = path.join(dir, 'session.webm');
writeFileSync(recording, randomBytes(UPLOAD_MB * 1024 * 1024));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const NOTES =
  'Client reported two panic attacks at work this week, both before team meetings. We practiced paced breathing and reviewed the thought record. ' +
  'Client rated anxiety 6 of 10, down from 8. Client denied thoughts of self-harm. Plan: keep a panic log and rehearse the meeting opener.';

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(`${base}/login`);
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill('licensed@demo.nuvo.test');
  await page
    .getByRole('textbox', { name: 'Password', exact: true })
    .fill(process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician');
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await page.waitForURL(/dashboard/);
  await page.goto(`${base}/workspace`);
  await page.getByRole('textbox', { name: 'Session notes' }).fill(NOTES);

  const raw = { first: [], full: [] };
  const client = { first: [], full: [] };
  for (let i = 0; i <= RUNS; i += 1) {
    const bare = await page.evaluate(async (notes) => {
      const start = performance.now();
      const response = await fetch('/api/ai/workspace', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ sessionType: 'ongoing', noteFormat: 'SOAP', sessionNotes: notes }),
      });
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let text = '';
      let first = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        text += decoder.decode(value, { stream: true });
        if (!first && text.includes('"text"')) first = performance.now() - start;
      }
      return { first, full: performance.now() - start };
    }, NOTES);
    const page_ = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const start = performance.now();
          let first = 0;
          const observer = new MutationObserver(() => {
            const streaming = document.querySelector('[data-testid="streaming"]');
            if (
              !first &&
              streaming &&
              /Subjective|\w{4,}/.test(streaming.textContent?.replace(/Drafting your note…|Sending your notes to Nuvo…/, '') ?? '')
            )
              first = performance.now() - start;
            const documentation = document.querySelector('textarea[aria-label="Documentation"]');
            if (documentation && documentation.value) {
              observer.disconnect();
              resolve({ first: first || performance.now() - start, full: performance.now() - start });
            }
          });
          observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
          document.querySelector('[data-testid="generate"]').click();
        }),
    );
    if (i > 0) {
      raw.first.push(bare.first);
      raw.full.push(bare.full);
      client.first.push(page_.first);
      client.full.push(page_.full);
    }
  }
  const rf = median(raw.first);
  const cf = median(client.first);
  const rF = median(raw.full);
  const cF = median(client.full);
  console.log(`draft (${RUNS} runs, medians, deterministic composer)`);
  console.log(`  first streamed word: bare stream ${fmt(rf)}, Workspace page ${fmt(cf)}, ratio ${(cf / rf).toFixed(2)}`);
  console.log(`  full draft on screen: bare stream ${fmt(rF)}, Workspace page ${fmt(cF)}, ratio ${(cF / rF).toFixed(2)}`);

  // Upload: the page's own path (file chosen → pieces → the service's answer on screen).
  await page.getByText('Upload audio', { exact: true }).click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Choose an audio file' }).click();
  const done = page.evaluate(
    () =>
      new Promise((resolve) => {
        const start = performance.now();
        const observer = new MutationObserver(() => {
          if (document.querySelector('[role="alert"]') || !document.querySelector('[data-testid="upload-progress"]')) {
            if (document.querySelector('[data-testid="upload-progress"]')) return;
            observer.disconnect();
            resolve(performance.now() - start);
          }
        });
        // Starts once the progress bar shows, i.e. once the file is in the page's hands.
        const wait = () =>
          document.querySelector('[data-testid="upload-progress"]')
            ? observer.observe(document.body, { subtree: true, childList: true })
            : requestAnimationFrame(wait);
        wait();
      }),
  );
  await (await chooser).setFiles(recording);
  const pageUpload = await done;
  const curlStart = performance.now();
  // Asynchronous: the discarding server runs in this very process and must keep reading.
  await promisify(execFile)('curl', ['-s', '-o', '/dev/null', '-T', recording, `http://127.0.0.1:${sink.address().port}/`]);
  const curlUpload = performance.now() - curlStart;
  const mbps = (ms) => `${(UPLOAD_MB / (ms / 1000)).toFixed(1)} MB/s`;
  console.log(`upload of ${UPLOAD_MB} MB on loopback`);
  console.log(
    `  plain curl ${fmt(curlUpload)} (${mbps(curlUpload)}), Workspace resumable upload ${fmt(pageUpload)} (${mbps(pageUpload)}), ratio ${(pageUpload / curlUpload).toFixed(2)}`,
  );
} finally {
  await browser.close();
  sink.close();
  service.kill('SIGTERM');
  rmSync(dir, { recursive: true, force: true });
}
