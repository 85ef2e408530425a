// How long reading a photographed intake page takes: the first photo (which starts the recognition
// worker) and the ones after it, against reading the same words from a text file in the same run,
// and how much memory the worker holds.
//
//   npx tsx bench/photoReading.ts [photos to read, default 10]
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { intakeDocumentText } from '../src/chartimport/intake.js';
import { photoReader } from '../src/chartimport/ocr.js';

const count = Math.max(2, Number(process.argv[2] ?? 10));
const photo = readFileSync(new URL('../src/chartimport/fixtures/intake-photo.png', import.meta.url));
const reader = photoReader();
const timed = async (work: () => Promise<unknown>) => {
  const start = performance.now();
  await work();
  return performance.now() - start;
};
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

const rssBefore = process.memoryUsage().rss;
const first = await timed(() => reader.read(photo));
const warm: number[] = [];
for (let i = 1; i < count; i += 1) warm.push(await timed(() => reader.read(photo)));
const rssAfter = process.memoryUsage().rss;
const words = await reader.read(photo);
const text = { name: 'page.txt', type: 'text/plain', bytes: Buffer.from(words) };
const baseline: number[] = [];
for (let i = 0; i < count; i += 1) baseline.push(await timed(() => intakeDocumentText(text, reader)));
await reader.close();

const ms = (value: number) => `${value.toFixed(1)} ms`;
console.log(`photo ${photo.length} bytes, ${count} reads`);
console.log(`first photo (starts the worker): ${ms(first)}`);
console.log(`later photos, median:            ${ms(median(warm))}`);
console.log(`same words from a text file:     ${ms(median(baseline))}`);
console.log(`first / later photo:             ${(first / median(warm)).toFixed(1)}x`);
console.log(`later photo / text file:         ${(median(warm) / Math.max(median(baseline), 0.001)).toFixed(0)}x`);
console.log(`memory held by the worker:       ${((rssAfter - rssBefore) / 1024 / 1024).toFixed(0)} MB`);
