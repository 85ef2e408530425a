import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from '@playwright/test';
import { CHROMIUM } from '../chromium';

const here = path.dirname(fileURLToPath(import.meta.url));

/**
 * The desktop program itself, driven through WebKitWebDriver under a virtual display. The run
 * builds its own copy of the program (service address baked in) once, so it runs alone.
 */
export default defineConfig({
  testDir: here,
  globalSetup: path.join(here, 'global-setup.ts'),
  testMatch: '*.e2e.ts',
  outputDir: path.join(here, '..', '.results-desktop'),
  timeout: 60_000,
  expect: { timeout: 15_000 },
  workers: 1,
  retries: 0,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    serviceWorkers: 'block',
    launchOptions: CHROMIUM,
  },
});
