// Sessions benchmark. Prints figures; asserts nothing.
//   1. The chart's Sessions tab over 300 sessions, mount to a drawn list, against a plain HTML list
//      of the same rows built in the same Chromium run (ratio below 1 is faster).
//   2. Frame gaps while typing at the end of a 5,000-word note with ghost text, the stash and the
//      risk scan all running, against a plain textarea holding the same text typed the same way.
import { fmt, median, openBenchPage } from './harness.mjs';

const ROWS = Number(process.env.BENCH_ROWS ?? 300);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);

const { page, close } = await openBenchPage({ configFile: 'sessions.vite.config.ts', html: 'sessions.html' });
try {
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
    return (await page.evaluate(() => window.__stopFrames())).gaps;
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
  await close();
}
