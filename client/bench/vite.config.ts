import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Builds the benchmark page only; the output goes to a temporary folder the script chooses.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react()],
  // The page stubs fetch, so the service origin is never reached.
  define: {
    __NUVO_SERVICE_ORIGIN__: JSON.stringify('http://127.0.0.1:8787'),
    __NUVO_PUBLIC_WEB_ORIGIN__: JSON.stringify('http://127.0.0.1:8787'),
  },
  logLevel: 'warn',
  build: { rollupOptions: { input: fileURLToPath(new URL('./caseload.html', import.meta.url)) } },
});
