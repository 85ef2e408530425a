import { createReadStream, existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import type { Plugin } from 'vite';

/**
 * The whiteboard's fonts, served from this build under /excalidraw-assets/fonts/ so the canvas never
 * asks a public CDN for them. The large CJK handwriting font is left out: text in those scripts
 * falls back to the system's fonts rather than adding megabytes to every install.
 */
export const WHITEBOARD_ASSET_DIR = 'excalidraw-assets';
const LEFT_OUT = new Set(['Xiaolai']);
const CDN = 'https://esm.sh/';
// Inside a template literal in the whiteboard's code: the page's own origin, also under a custom scheme.
const OWN_FALLBACK = `\${window.location.href.split('/').slice(0, 3).join('/')}/${WHITEBOARD_ASSET_DIR}/fallback/`;

function fontFiles(fontsDir: string): string[] {
  if (!existsSync(fontsDir)) return [];
  const files: string[] = [];
  for (const family of readdirSync(fontsDir)) {
    if (LEFT_OUT.has(family)) continue;
    const dir = join(fontsDir, family);
    if (!statSync(dir).isDirectory()) continue;
    for (const name of readdirSync(dir)) if (name.endsWith('.woff2')) files.push(join(dir, name));
  }
  return files;
}

export function whiteboardAssetsPlugin(clientDir: string): Plugin {
  const fontsDir = join(clientDir, 'node_modules', '@excalidraw', 'excalidraw', 'dist', 'prod', 'fonts');
  const prefix = `/${WHITEBOARD_ASSET_DIR}/fonts/`;
  return {
    name: 'nuvo-whiteboard-assets',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const url = (req.url ?? '').split('?')[0] ?? '';
        if (!url.startsWith(prefix)) return next();
        const file = fontFiles(fontsDir).find((path) => `${prefix}${relative(fontsDir, path).split(sep).join('/')}` === url);
        if (!file) return next();
        res.setHeader('Content-Type', 'font/woff2');
        createReadStream(file).pipe(res);
      });
    },
    // The whiteboard lists a public CDN after our own address for every font it loads. The page's
    // policy would block it, but the attempt still shows as a request: the fallback is pointed at
    // this origin instead, where a font left out (see above) simply is not found.
    transform(code, id) {
      if (!id.includes(`${sep}@excalidraw${sep}`) || !code.includes(CDN)) return null;
      return { code: code.split(CDN).join(OWN_FALLBACK), map: null };
    },
    generateBundle() {
      for (const file of fontFiles(fontsDir)) {
        this.emitFile({
          type: 'asset',
          fileName: `${WHITEBOARD_ASSET_DIR}/fonts/${relative(fontsDir, file).split(sep).join('/')}`,
          source: readFileSync(file),
        });
      }
    },
  };
}
