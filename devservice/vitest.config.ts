import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // better-sqlite3 is a native addon; forks isolate it more reliably than worker threads.
    pool: 'forks',
    // Vitest leaves a core to itself by default, which on a two-core machine means one worker;
    // the main process mostly waits on the workers, so every core gets one.
    maxWorkers: availableParallelism(),
    // Tests that seed the whole demo (every area, hashed demo passwords) take seconds on a busy two-core runner.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
