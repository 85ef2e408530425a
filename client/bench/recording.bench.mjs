// Recording from samples (the desktop window's path). Prints figures; asserts nothing.
//   Bytes and encoding time per minute of speech-like audio at 16 kHz, written as MP3 by the
//   recorder's encoder against WAV (the baseline) in the same run, both fed the blocks a script
//   processor gives, and the longest session each fits under the service's 200 MB upload cap.
//   Times are this machine's JavaScript engine, not the desktop window's: read them as a ratio.
import { Mp3Encoder } from '@breezystack/lamejs';
import { loadModules, median } from './harness.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const MINUTES = Number(process.env.BENCH_MINUTES ?? 3);
// devservice/src/scribe/store.ts MAX_AUDIO_BYTES
const UPLOAD_CAP = 200 * 1024 * 1024;
const RATE = 16_000;
const BLOCK = 4096;

const [{ toPcm16, wavEncoder }, { mp3Encoder }] = await loadModules('/core/lib/audio/sampleRecorder.ts', '/core/lib/audio/mp3Encoder.ts');

// A voice-like signal: a pitch that wanders, syllable-rate swells, pauses and a noise floor.
const blocks = [];
{
  let phase = 0;
  const all = new Float32Array(MINUTES * 60 * RATE);
  for (let i = 0; i < all.length; i += 1) {
    const t = i / RATE;
    phase += (2 * Math.PI * (140 + 40 * Math.sin(2 * Math.PI * 0.7 * t))) / RATE;
    const syllables = Math.max(0, Math.sin(2 * Math.PI * 4 * t)) * (Math.sin(2 * Math.PI * 0.2 * t) > -0.6 ? 1 : 0);
    all[i] = 0.35 * syllables * (Math.sin(phase) + 0.4 * Math.sin(2 * phase) + 0.2 * Math.sin(3 * phase)) + 0.01 * (Math.random() - 0.5);
  }
  for (let at = 0; at < all.length; at += BLOCK) blocks.push(all.subarray(at, at + BLOCK));
}

/** One recording as SampleRecorder writes it: every block converted and encoded, then finished. */
function record(encoder) {
  const start = performance.now();
  const parts = [];
  let samples = 0;
  const times = [];
  for (const block of blocks) {
    const from = performance.now();
    const pcm = toPcm16(block);
    parts.push(encoder.encode(pcm));
    samples += pcm.length;
    times.push(performance.now() - from);
  }
  const blob = encoder.finish([new Blob(parts)], samples);
  const ms = performance.now() - start;
  times.sort((a, b) => a - b);
  return { ms, bytes: blob.size, p99: times[Math.floor(times.length * 0.99)], slowest: times.at(-1) };
}

const hours = (bytesPerMinute) => {
  const minutes = UPLOAD_CAP / bytesPerMinute;
  return `${Math.floor(minutes / 60)} h ${String(Math.floor(minutes % 60)).padStart(2, '0')} min`;
};

const results = {};
for (const [name, make] of [
  ['WAV (baseline)', () => wavEncoder(RATE)],
  ['MP3 32 kbit/s', () => mp3Encoder(Mp3Encoder, RATE)],
]) {
  record(make()); // warm-up
  const runs = Array.from({ length: RUNS }, () => record(make()));
  results[name] = {
    bytesPerMinute: runs[0].bytes / MINUTES,
    msPerMinute: median(runs.map((r) => r.ms)) / MINUTES,
    p99: median(runs.map((r) => r.p99)),
    slowest: median(runs.map((r) => r.slowest)),
  };
}

console.log(`Recording ${MINUTES} min of 16 kHz mono audio in blocks of ${BLOCK} samples, median of ${RUNS} runs`);
const base = results['WAV (baseline)'];
for (const [name, { bytesPerMinute, msPerMinute, p99, slowest }] of Object.entries(results)) {
  console.log(`  ${name}`);
  console.log(`    ${(bytesPerMinute / 1e6).toFixed(3)} MB a minute (${(bytesPerMinute / base.bytesPerMinute).toFixed(3)}× WAV)`);
  console.log(
    `    ${msPerMinute.toFixed(1)} ms to encode a minute (${(msPerMinute / base.msPerMinute).toFixed(1)}× WAV, ` +
      `${((msPerMinute / 60_000) * 100).toFixed(2)}% of real time); a block of ${((BLOCK / RATE) * 1000).toFixed(0)} ms audio: ${p99.toFixed(1)} ms at the 99th percentile, ${slowest.toFixed(1)} ms at most`,
  );
  console.log(
    `    held for a 3-hour session: ${((bytesPerMinute * 180) / 1e6).toFixed(0)} MB; longest session under the 200 MB cap: ${hours(bytesPerMinute)}`,
  );
}
