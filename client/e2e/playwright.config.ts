import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from '@playwright/test';
import { CHROMIUM } from './chromium';

const here = path.dirname(fileURLToPath(import.meta.url));
const clientDir = path.resolve(here, '..');
const devserviceMain = path.resolve(clientDir, '..', 'devservice', 'dist', 'main.js');

/** Access tokens live this long in the run, so the refresh path runs for real. */
export const ACCESS_TTL_SECONDS = 4;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

// Workers load this file again; the environment carries the main process's choices to them.
process.env.NUVO_E2E_PORT ??= String(await freePort());
process.env.NUVO_E2E_OUTBOX ??= mkdtempSync(path.join(tmpdir(), 'nuvo-e2e-outbox-'));
const port = process.env.NUVO_E2E_PORT;
const outbox = process.env.NUVO_E2E_OUTBOX;
const baseURL = `http://127.0.0.1:${port}`;

export default defineConfig({
  testDir: here,
  testMatch: '*.e2e.ts',
  // The desktop program's own run (e2e/desktop) builds and drives the host; it has its own config.
  testIgnore: 'desktop/**',
  globalTeardown: path.join(here, 'teardown.ts'),
  outputDir: path.join(here, '.results'),
  timeout: 45_000,
  expect: { timeout: 8_000 },
  fullyParallel: true,
  workers: 2,
  // One retry: a clean CI machine on two shared cores has failed a walk that passes every time here.
  // `make test` lists a test that passed only on its retry at the end of its output, so it is seen.
  retries: 1,
  reporter: [['list']],
  use: {
    baseURL,
    screenshot: 'only-on-failure',
    trace: 'off',
    serviceWorkers: 'block',
    browserName: 'chromium',
    launchOptions: CHROMIUM,
  },
  webServer: {
    command: [
      'node',
      JSON.stringify(devserviceMain),
      '--host 127.0.0.1',
      `--port ${port}`,
      '--db :memory:',
      '--demo',
      `--outbox ${JSON.stringify(outbox)}`,
      `--access-ttl ${ACCESS_TTL_SECONDS}`,
      `--client-dist ${JSON.stringify(path.join(clientDir, 'dist'))}`,
      '--log-level warn',
    ].join(' '),
    url: `${baseURL}/api/health`,
    reuseExistingServer: false,
    timeout: 30_000,
    stdout: 'ignore',
    stderr: 'pipe',
  },
});
