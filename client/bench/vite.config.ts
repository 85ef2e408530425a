import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { phraseTablesPlugin } from '../build/nuvo-plugins.ts';

// Builds the benchmark page only; the output goes to a temporary folder the script chooses.
const clientRoot = fileURLToPath(new URL('..', import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  // The phrase tables are virtual modules the app's i18n imports; the page needs them too.
  plugins: [react(), phraseTablesPlugin(clientRoot)],
  // The page stubs fetch, so the service origin is never reached.
  define: {
    __NUVO_SERVICE_ORIGIN__: JSON.stringify('http://127.0.0.1:8787'),
    __NUVO_PUBLIC_WEB_ORIGIN__: JSON.stringify('http://127.0.0.1:8787'),
  },
  logLevel: 'warn',
  build: {
    rollupOptions: { input: fileURLToPath(new URL('./caseload.html', import.meta.url)) },
    // One page with everything in it, never shipped: the size warning would only be noise here.
    chunkSizeWarningLimit: 4000,
  },
});
