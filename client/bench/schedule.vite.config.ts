import { fileURLToPath } from 'node:url';
import { defineConfig, mergeConfig } from 'vite';
import base from './vite.config.ts';

// The schedule benchmark page, built like the caseload one.
export default mergeConfig(
  base,
  defineConfig({ build: { rollupOptions: { input: fileURLToPath(new URL('./schedule.html', import.meta.url)) } } }),
  false,
);
