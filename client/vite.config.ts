import { availableParallelism } from 'node:os';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import {
  buildInfoPlugin,
  phraseTablesPlugin,
  resolveEntityModelRoot,
  resolvePublicWebOrigin,
  resolveServiceOrigin,
  scriptNoncePlugin,
} from './build/nuvo-plugins.ts';
import { whiteboardAssetsPlugin } from './build/whiteboard-assets.ts';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  plugins: [
    react(),
    scriptNoncePlugin(),
    buildInfoPlugin({ env: process.env, cwd: root }),
    phraseTablesPlugin(root),
    whiteboardAssetsPlugin(root),
  ],
  define: {
    __NUVO_SERVICE_ORIGIN__: JSON.stringify(resolveServiceOrigin(process.env)),
    __NUVO_PUBLIC_WEB_ORIGIN__: JSON.stringify(resolvePublicWebOrigin(process.env)),
    __NUVO_ENTITY_MODEL_ROOT__: JSON.stringify(resolveEntityModelRoot(process.env)),
  },
  resolve: {
    // The entity model runs on the CPU build of the ONNX runtime: the GPU-capable one the
    // transformers runtime asks for needs a WebAssembly file twice the size, for a GPU path the
    // model never takes.
    alias: [{ find: /^onnxruntime-web\/webgpu$/, replacement: 'onnxruntime-web/wasm' }],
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
    // The one chunk over the default 500 kB is the PDF font engine: a single prebuilt file (about
    // 760 kB) that loads only when something is exported, never on the first screen.
    chunkSizeWarningLimit: 800,
    rolldownOptions: {
      output: {
        // Libraries in chunks of their own: each stays small, and a release that changes only our
        // code leaves them cached. Pages already load on demand.
        codeSplitting: {
          groups: [
            { name: 'react', test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/, priority: 3 },
            // The PDF writer and its font engine load only when something is exported; apart, each
            // stays under the size a chunk may have without a warning.
            { name: 'pdf-lib', test: /node_modules[\\/]@?pdf-lib[\\/]/, priority: 2 },
            { name: 'fontkit', test: /node_modules[\\/]@pdf-lib[\\/]fontkit[\\/]/, priority: 4 },
            {
              name: 'font-codecs',
              test: /node_modules[\\/](pako|unicode-trie|brotli|restructure|dfa|tiny-inflate|clone|deep-equal|@pdf-lib[\\/](standard-fonts|upng))[\\/]/,
              priority: 4,
            },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./vitest.setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    // A guard against hangs, not a speed check: component tests on a busy two-core machine
    // (CI runs every suite there) can take several seconds each.
    testTimeout: 30_000,
    // Vitest leaves a core to itself by default, which on a two-core machine means one worker;
    // the main process mostly waits on the workers, so every core gets one.
    maxWorkers: availableParallelism(),
  },
});
