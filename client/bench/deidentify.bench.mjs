// De-identification benchmark. Prints figures; asserts nothing.
//   1. scrubIdentifiers throughput on a 1 MB note, against one pass of a trivial regular-expression
//      replace over the same text in the same run.
//   2. Worst cases: inputs built to make each kind of pattern backtrack, at 25 to 200 kB. A time
//      that doubles with the size is linear; one that quadruples is not.
//   3. The whole scrub without a model (patterns, then the entity library's pass), per 10 kB of
//      note, against the patterns alone; and at 10 to 40 kB, to show it grows with the text.
//   4. Placing the entity model's word pieces on the text (the model itself is not run), on the
//      same note, against scrubIdentifiers in the same run; and on pieces that never match.
import { loadModules } from './harness.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);

const [{ scrubIdentifiers }, { alignTokens, entitiesFromTokens }, entities, { entityLibrary }] = await loadModules(
  '/ai/deidentify/scrub.logic.ts',
  '/ai/deidentify/tokenAlign.logic.ts',
  '/ai/deidentify/entities.ts',
  '/ai/deidentify/entityLibrary.ts',
);

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const time = (run) => {
  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
};

const paragraphs = [
  'Client name: Maria Gonzalez\nDOB: 04/02/1961\nDate of service: 03/14/2025. PHQ-9 score 14, GAD-7 11.',
  'Client reports low mood since May and poor sleep. Will return in two weeks; safety plan reviewed.',
  'Sertraline 50 mg daily; increased to 100 mg on 2025-02-01. Call (559) 555-0142 with side effects.',
  'Emergency contact: Rosa Ruiz (mother), phone 559-555-0187, 1420 Olive Avenue, Fresno, CA 93701.',
  'Insurance: Blue Valley PPO, Member ID: XJB4481920. Client discussed the anniversary of the accident,',
  'the argument with her sister, and the plan to return to school in the fall. Homework: thought record.',
  'Met with Mr. Daniel Okafor and his wife Grace for a couples session; both engaged and hopeful.',
];
let note = '';
for (let i = 0; note.length < 1_000_000; i += 1) note += `${paragraphs[i % paragraphs.length]}\n\n`;
const mb = note.length / 1_000_000;

scrubIdentifiers(note); // warm up
const baseline = time(() => note.replace(/\d/g, '#'));
const scrub = time(() => scrubIdentifiers(note));
console.log(`scrubIdentifiers on a ${mb.toFixed(2)} MB note, median of ${RUNS} runs`);
console.log(`  baseline, one trivial replace (/\\d/g): ${baseline.toFixed(1)} ms, ${(mb / (baseline / 1000)).toFixed(1)} MB/s`);
console.log(`  scrubIdentifiers (36 rules, 2 name passes, collapse): ${scrub.toFixed(1)} ms, ${(mb / (scrub / 1000)).toFixed(1)} MB/s`);
console.log(`  ratio scrub / baseline: ${(scrub / baseline).toFixed(1)}`);

const fill = (unit, size, head = '', tail = '') => head + unit.repeat(Math.ceil((size - head.length - tail.length) / unit.length)) + tail;
const hostile = {
  'label, then a long run of spaces (fax, SSN, DOB, ids)': (n) => fill(' ', n, 'fax', 'x'),
  'name label, long white space, no line break': (n) => fill(' ', n, 'patient name', 'x'),
  'account label, spaces between optional parts': (n) => fill(' ', n, 'account', '#'),
  'one long run of e-mail characters with no @': (n) => fill('a', n),
  'an @ with a long dotless domain': (n) => fill('a', n, 'x@', '@'),
  'street number then endless words': (n) => fill(' Word', n, '12'),
  'many street numbers, words between': (n) => fill('1 Aa bb ', n),
  'digits everywhere (phone, cards, dates)': (n) => fill('1234-56 ', n),
  'a long digit run': (n) => fill('9', n),
  'capitalised words (name passes, titles)': (n) => fill('Mary Ann Mr Dr ', n),
  'signature label then capitals': (n) => fill('signed Aaaa Bbbb ', n),
  'placeholders to collapse': (n) => fill('[NAME] ', n),
};
const sizes = [25_000, 50_000, 100_000, 200_000];
console.log(`\nworst cases, median of ${RUNS} runs: ms at ${sizes.map((s) => `${s / 1000} kB`).join(' / ')}; growth 100→200 kB`);
let worst = 0;
for (const [name, build] of Object.entries(hostile)) {
  const timings = sizes.map((size) => {
    const input = build(size);
    return time(() => scrubIdentifiers(input));
  });
  worst = Math.max(worst, timings[2]);
  console.log(`  ${name.padEnd(56)} ${timings.map((t) => t.toFixed(1).padStart(7)).join(' /')}   x${(timings[3] / timings[2]).toFixed(2)}`);
}
console.log(
  `  slowest 100 kB input: ${worst.toFixed(1)} ms (${(worst / ((baseline * 0.1) / mb)).toFixed(0)}x the baseline's time for 100 kB)`,
);

// The same hostile input against the written-out form `\s*[:#]?\s*`, to show what the rewrite saves.
const quadratic = /\bfax\s*[:#]?\s*\d{3}/gi;
const linear = /\bfax\s*(?:[:#]\s*)?\d{3}/gi;
console.log('\nlabel separator on "fax" + spaces, ms at 5 / 10 / 20 kB');
for (const [name, re] of [
  ['  \\s*[:#]?\\s*        ', quadratic],
  ['  \\s*(?:[:#]\\s*)?    ', linear],
]) {
  const t = [5_000, 10_000, 20_000].map((n) => {
    const input = fill(' ', n, 'fax', 'x');
    return time(() => input.replace(re, '#'));
  });
  console.log(`${name} ${t.map((v) => v.toFixed(2).padStart(8)).join(' /')}`);
}

// The entity pass as the import page runs it: no model installed, the library loaded once.
entities.configureEntityModel(null);
entities.configureEntityLibrary(async () => entityLibrary);
const timeAsync = async (run) => {
  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  return median(times);
};
const tenKb = note.slice(0, 10_000);
await entities.deidentifyText(tenKb); // warm up, and the library's one load
const patternsOnly = time(() => scrubIdentifiers(tenKb));
const withLibrary = await timeAsync(() => entities.deidentifyText(tenKb));
console.log(`\nper 10 kB of note, median of ${RUNS} runs`);
console.log(`  patterns only (scrubIdentifiers): ${patternsOnly.toFixed(2)} ms`);
console.log(
  `  patterns + entity library pass (deidentifyText, no model): ${withLibrary.toFixed(2)} ms; ratio ${(withLibrary / patternsOnly).toFixed(1)}`,
);
const growth = [];
for (const size of [25_000, 50_000, 100_000]) growth.push(await timeAsync(() => entities.deidentifyText(note.slice(0, size))));
console.log(
  `  entity pass at 25 / 50 / 100 kB: ${growth.map((t) => t.toFixed(1)).join(' / ')} ms; growth 50→100 kB x${(growth[2] / growth[1]).toFixed(2)}`,
);

// WordPiece-like tokens for a text: words and punctuation, long words cut into "##" pieces, in
// lower case as an uncased model would give them.
const wordPieces = (text) =>
  (text.match(/[\p{L}\p{N}]+|[^\s\p{L}\p{N}]/gu) ?? []).flatMap((word) => {
    const pieces = [];
    for (let i = 0; i < word.length; i += 4) pieces.push((i === 0 ? '' : '##') + word.slice(i, i + 4).toLowerCase());
    return pieces;
  });
const vocab = { unknown: '[UNK]', special: ['[CLS]', '[SEP]', '[UNK]'] };
const tokens = ['[CLS]', ...wordPieces(note), '[SEP]'];
const tagged = tokens.flatMap((token, index) => (index % 7 === 1 ? [{ index, entity: 'B-PER', score: 0.9 }] : []));
const place = time(() => entitiesFromTokens(tagged, tokens, alignTokens(note, tokens, vocab)));
console.log(`\nplacing ${tokens.length} word pieces (${tagged.length} tagged) on the ${mb.toFixed(2)} MB note, median of ${RUNS} runs`);
console.log(`  alignTokens + entitiesFromTokens: ${place.toFixed(1)} ms; ratio to scrubIdentifiers: ${(place / scrub).toFixed(2)}`);
const strangers = note.split(/\s+/).map((word) => `${word}x`);
const lost = time(() => alignTokens(note, strangers, vocab));
console.log(`  every word a mismatch (each given up on, then skipped): ${lost.toFixed(1)} ms; ratio: ${(lost / scrub).toFixed(2)}`);
