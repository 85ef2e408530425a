import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // better-sqlite3 is a native addon; forks isolate it more reliably than worker threads.
    pool: 'forks',
    // Tests that seed the whole demo (every area, hashed demo passwords) take seconds on a busy two-core runner.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
