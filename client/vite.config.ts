import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import {
  buildInfoPlugin,
  phraseTablesPlugin,
  resolvePublicWebOrigin,
  resolveServiceOrigin,
  scriptNoncePlugin,
} from './build/nuvo-plugins.ts';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  plugins: [react(), scriptNoncePlugin(), buildInfoPlugin({ env: process.env, cwd: root }), phraseTablesPlugin(root)],
  define: {
    __NUVO_SERVICE_ORIGIN__: JSON.stringify(resolveServiceOrigin(process.env)),
    __NUVO_PUBLIC_WEB_ORIGIN__: JSON.stringify(resolvePublicWebOrigin(process.env)),
  },
  server: {
    port: 3000,
    strictPort: true,
    // The browser edition calls "/api" on its own origin (cookie mode); in development that
    // origin is this server, so the calls go on to the service.
    proxy: { '/api': { target: resolveServiceOrigin(process.env) } },
  },
  preview: {
    port: 4173,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./vitest.setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
