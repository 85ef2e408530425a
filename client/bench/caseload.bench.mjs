// Caseload benchmark: 5,000 clients. Prints figures; asserts nothing.
//   1. Data arrival to an interactive list (rows on screen, next frame drawn), against a plain
//      HTML table of the same rows built in the same Chromium run (ratio below 1 is faster).
//   2. Frame gaps while typing into search, including the reload the search starts.
import { fmt, median, openBenchPage } from './harness.mjs';

const ROWS = Number(process.env.BENCH_ROWS ?? 5000);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);

const { page, close } = await openBenchPage({ configFile: 'vite.config.ts', html: 'caseload.html' });
try {
  await page.evaluate((n) => window.__bench.prepare(n), ROWS);

  // Alternate the two so drift in the machine's load hits both alike; the first pair warms up.
  const baseline = [];
  const list = [];
  for (let i = 0; i <= RUNS; i += 1) {
    const b = await page.evaluate(() => window.__bench.staticTable());
    const l = await page.evaluate(() => window.__bench.caseloadPage());
    if (i > 0) {
      baseline.push(b);
      list.push(l);
    }
  }
  const b = median(baseline);
  const l = median(list);
  console.log(`caseload of ${ROWS} clients, median of ${RUNS} runs`);
  console.log(`  static HTML table (parse + build + first frame): ${fmt(b)}`);
  console.log(`  caseload page (data arrival to interactive list): ${fmt(l)}`);
  console.log(`  ratio page / static table: ${(l / b).toFixed(2)}`);

  const box = page.getByRole('textbox', { name: 'Search clients' });
  await box.click();
  const typing = async (label, text, settle) => {
    await page.evaluate(() => window.__bench.recordFrames());
    await page.keyboard.type(text, { delay: 90 });
    await page.waitForTimeout(settle);
    const frames = await page.evaluate(() => window.__stopFrames());
    const over = frames.gaps.filter((gap) => gap > 50);
    console.log(`${label}:`);
    console.log(
      `  frames: ${frames.gaps.length}, longest gap ${fmt(Math.max(...frames.gaps))}, median ${fmt(median(frames.gaps))}, over 50 ms: ${over.length}`,
    );
    console.log(`  long tasks: ${frames.longTasks.length ? frames.longTasks.map(fmt).join(', ') : 'none'}`);
  };
  // Keystrokes alone: stop before the 300 ms pause that starts a reload.
  await typing('typing "maya" (90 ms between keys), keystrokes only', 'maya', 100);
  await page.waitForTimeout(1000);
  await box.fill('');
  await page.waitForTimeout(1000);
  await typing('typing "maya 1" and the reload of the list that follows', 'maya 1', 1200);
} finally {
  await close();
}
