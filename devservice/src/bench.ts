/**
 * Load figures for the service's hot routes: requests per second and p99 at 16 connections, each
 * printed as a share of GET /api/health measured in the same run (a ratio, so a busy machine
 * moves both). A figure, never a pass/fail check: `npm run bench`.
 */
import type { AddressInfo } from 'node:net';
import { buildServer } from './server.js';
import { bearerFor, testConfig } from './testing.js';

const CONNECTIONS = 16;
const SECONDS = Number(process.env.BENCH_SECONDS ?? 4);

const app = buildServer(testConfig({ demo: true }));
await app.listen({ host: '127.0.0.1', port: 0 });
const origin = `http://127.0.0.1:${(app.server.address() as AddressInfo).port}`;
const headers = await bearerFor(app, 'licensed@demo.nuvo.test');

async function load(path: string, body?: () => object): Promise<{ rps: number; p99: number; errors: number }> {
  const latencies: number[] = [];
  let errors = 0;
  const end = Date.now() + SECONDS * 1000;
  await Promise.all(
    Array.from({ length: CONNECTIONS }, async () => {
      while (Date.now() < end) {
        const started = performance.now();
        const response = await fetch(
          origin + path,
          body
            ? {
                method: 'POST',
                headers: { ...headers, 'content-type': 'application/json' },
                body: JSON.stringify(body()),
              }
            : { headers },
        );
        await response.arrayBuffer();
        if (!response.ok) errors += 1;
        latencies.push(performance.now() - started);
      }
    }),
  );
  latencies.sort((a, b) => a - b);
  return {
    rps: Math.round(latencies.length / SECONDS),
    p99: Math.round(latencies[Math.floor(latencies.length * 0.99)] ?? 0),
    errors,
  };
}

const baseline = await load('/api/health');
console.log(`GET /api/health: ${baseline.rps} req/s, p99 ${baseline.p99} ms (baseline)`);
for (const path of ['/api/patients', '/api/agent/appointments', '/api/patients/acuity-board']) {
  const figure = await load(path);
  console.log(
    `GET ${path}: ${figure.rps} req/s, p99 ${figure.p99} ms, ${figure.errors} errors: ${(figure.rps / baseline.rps).toFixed(3)} of /health`,
  );
}
// A note written to a chart: a write, with its validation, its chart events and its own row.
const chart = (await (await fetch(`${origin}/api/patients`, { headers })).json()) as { id: number }[];
let n = 0;
const note = () => ({
  note_format: 'SOAP',
  subjective: `Load figure note ${(n += 1)}: slept better, worry lower at work.`,
  duration_minutes: 53,
});
const written = await load(`/api/patients/${chart[0]?.id ?? 1}/sessions`, note);
console.log(
  `POST a note: ${written.rps} req/s, p99 ${written.p99} ms, ${written.errors} errors: ${(written.rps / baseline.rps).toFixed(3)} of /health`,
);
await app.close();
