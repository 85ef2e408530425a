// Schedule benchmark. Prints figures; asserts nothing.
//   1. A week of 400 appointments: from the agenda to a drawn week grid with every block placed,
//      and a step to the next week and back, against a plain HTML table of the same appointments
//      built in the same Chromium run (ratio below 1 is faster).
//   2. Frame gaps while dragging a block across that week, against the same pointer path over the
//      plain table.
//   2b. The same week with outside calendar events merged in (a quarter of them mirror an
//      appointment and are drawn once), against the same plain table.
//   3. A month of 1,500 appointments: from the agenda to a drawn month grid, and a step to the
//      next month and back, against the plain table of those 1,500.
import { fmt, median, openBenchPage } from './harness.mjs';

const WEEK = Number(process.env.BENCH_WEEK ?? 400);
const MONTH = Number(process.env.BENCH_MONTH ?? 1500);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const OUTSIDE = Number(process.env.BENCH_OUTSIDE ?? 120);

/** Alternates baseline and page so drift in the machine's load hits both alike; the first pair warms up. */
async function pairs(page, steps) {
  const figures = steps.map(() => []);
  for (let i = 0; i <= RUNS; i += 1) {
    for (const [index, step] of steps.entries()) {
      const ms = await page.evaluate(step);
      if (i > 0) figures[index].push(ms);
    }
  }
  return figures.map(median);
}

const { page, close } = await openBenchPage({ configFile: 'schedule.vite.config.ts', html: 'schedule.html' });
try {
  await page.evaluate((n) => window.__bench.prepare(n, 'week'), WEEK);
  await page.evaluate(() => window.__bench.mount());
  const [table, week, step] = await pairs(page, [
    () => window.__bench.staticTable(),
    () => window.__bench.showWeek(),
    () => window.__bench.nextAndBack(),
  ]);
  console.log(`week of ${WEEK} appointments, median of ${RUNS} runs`);
  console.log(`  static HTML table (parse + build + first frame): ${fmt(table)}`);
  console.log(`  week grid (agenda to every block drawn): ${fmt(week)}   ratio ${(week / table).toFixed(2)}`);
  console.log(`  next week and back (to every block drawn): ${fmt(step)}   ratio ${(step / table).toFixed(2)}`);

  // Drag one block across the grid and back to where it was, so nothing is saved.
  const drag = async (box) => {
    await page.evaluate(() => window.__bench.recordFrames());
    const x = box.x + box.width / 2;
    const y = box.y + Math.min(10, box.height / 2);
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 40; i += 1) await page.mouse.move(x + i * 6, y + i * 4);
    for (let i = 39; i >= 0; i -= 1) await page.mouse.move(x + i * 6, y + i * 4);
    await page.mouse.up();
    await page.waitForTimeout(200);
    return page.evaluate(() => window.__stopFrames());
  };
  const report = (label, frames) =>
    console.log(
      `  ${label}: frames ${frames.gaps.length}, median gap ${fmt(median(frames.gaps))}, longest ${fmt(Math.max(...frames.gaps))}, over 50 ms: ${frames.gaps.filter((g) => g > 50).length}`,
    );
  await page.evaluate(() => window.__bench.showWeek());
  const block = page.locator('[data-testid^="block-"]').nth(Math.floor(WEEK / 2));
  await block.scrollIntoViewIfNeeded();
  const grid = await drag((await block.boundingBox()) ?? { x: 400, y: 400, width: 40, height: 40 });
  await page.evaluate(() => {
    document.getElementById('root').style.display = 'none';
    const host = document.getElementById('static');
    host.innerHTML = '<table>' + '<tr><td>row</td></tr>'.repeat(400) + '</table>';
  });
  const plain = await drag({ x: 300, y: 200, width: 40, height: 40 });
  await page.evaluate(() => {
    document.getElementById('root').style.display = '';
    document.getElementById('static').innerHTML = '';
  });
  console.log(`dragging a block (80 pointer moves) in that week`);
  report('plain table, same pointer path', plain);
  report('week grid', grid);
  console.log(`  ratio of median frame gaps grid / plain: ${(median(grid.gaps) / median(plain.gaps)).toFixed(2)}`);

  await page.evaluate(([n, outside]) => window.__bench.prepare(n, 'week', outside), [WEEK, OUTSIDE]);
  await page.evaluate(() => window.__bench.mount());
  const [mergedTable, mergedWeek, mergedStep] = await pairs(page, [
    () => window.__bench.staticTable(),
    () => window.__bench.showWeek(),
    () => window.__bench.nextAndBack(),
  ]);
  console.log(
    `the same week with ${OUTSIDE} outside calendar events (${Math.ceil(OUTSIDE / 4)} mirror an appointment), median of ${RUNS} runs`,
  );
  console.log(`  static HTML table of the appointments: ${fmt(mergedTable)}`);
  console.log(`  week grid (agenda to every block drawn): ${fmt(mergedWeek)}   ratio ${(mergedWeek / mergedTable).toFixed(2)}`);
  console.log(`  next week and back (to every block drawn): ${fmt(mergedStep)}   ratio ${(mergedStep / mergedTable).toFixed(2)}`);

  await page.evaluate((n) => window.__bench.prepare(n, 'month'), MONTH);
  await page.evaluate(() => window.__bench.mount());
  const [monthTable, month, monthStep] = await pairs(page, [
    () => window.__bench.staticTable(),
    () => window.__bench.showMonth(),
    () => window.__bench.monthNextAndBack(),
  ]);
  console.log(`month of ${MONTH} appointments, median of ${RUNS} runs`);
  console.log(`  static HTML table (parse + build + first frame): ${fmt(monthTable)}`);
  console.log(`  month grid (agenda to grid drawn): ${fmt(month)}   ratio ${(month / monthTable).toFixed(2)}`);
  console.log(`  next month and back: ${fmt(monthStep)}   ratio ${(monthStep / monthTable).toFixed(2)}`);
} finally {
  await close();
}
