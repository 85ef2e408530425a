import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Plugin, ResolvedConfig } from 'vite';
import { mergePhraseTables } from '../scripts/phrase-tables.mjs';

/**
 * Tokens shared with the desktop host. The host swaps every occurrence of the
 * script token for a fresh nonce on each request, so the token must stay
 * byte-for-byte identical on both sides.
 */
export const SCRIPT_NONCE_PLACEHOLDER = '__NUVO_SCRIPT_NONCE__';
/** Styles stay un-nonced (the UI kit injects inline styles); the build refuses this token. */
export const STYLE_NONCE_PLACEHOLDER = '__NUVO_STYLE_NONCE__';
/** Stamped into sw.js so each build gets its own cache name. */
export const BUILD_COMMIT_PLACEHOLDER = '__NUVO_BUILD_COMMIT__';

export const DEFAULT_SERVICE_ORIGIN = 'http://127.0.0.1:8787';

const SCRIPT_OPEN_TAG = /<script\b([^>]*)>/gi;
const HAS_SRC = /(?:^|\s)src\s*=/i;
const NONCE_ATTR = /(\s)nonce\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+)/i;

/**
 * Gives every script element that loads from a `src` the nonce placeholder.
 * Inline scripts are left alone: the host allows them by hash, and a nonce
 * would change nothing but the text it hashes. An existing nonce is replaced,
 * never duplicated, because only host-issued nonces can be valid.
 */
export function addScriptNonces(html: string, placeholder: string = SCRIPT_NONCE_PLACEHOLDER): string {
  return html.replace(SCRIPT_OPEN_TAG, (tag: string, attrs: string) => {
    if (!HAS_SRC.test(attrs)) return tag;
    if (NONCE_ATTR.test(attrs)) {
      return `<script${attrs.replace(NONCE_ATTR, `$1nonce="${placeholder}"`)}>`;
    }
    return `<script nonce="${placeholder}"${attrs}>`;
  });
}

/** Problems with a built entry document that would break it under the host's policy. */
export function checkEntryDocument(html: string): string[] {
  const problems: string[] = [];
  for (const match of html.matchAll(SCRIPT_OPEN_TAG)) {
    const attrs = match[1] ?? '';
    if (HAS_SRC.test(attrs) && !attrs.includes(`nonce="${SCRIPT_NONCE_PLACEHOLDER}"`)) {
      problems.push(`script without nonce placeholder: ${match[0]}`);
    }
  }
  if (html.includes(STYLE_NONCE_PLACEHOLDER)) problems.push('style nonce placeholder present');
  return problems;
}

export function scriptNoncePlugin(): Plugin {
  return {
    name: 'nuvo:script-nonce',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (html) => addScriptNonces(html),
    },
  };
}

const COMMIT_PATTERN = /^[0-9A-Za-z._-]{1,64}$/;

/**
 * The commit id names the service worker's cache, so it is restricted to a
 * plain token; anything else is a misconfigured build, not something to escape.
 */
export function resolveBuildCommit(env: NodeJS.ProcessEnv, cwd: string): string {
  const fromEnv = env.NUVO_BUILD_COMMIT?.trim();
  if (fromEnv) {
    if (!COMMIT_PATTERN.test(fromEnv)) {
      throw new Error(`NUVO_BUILD_COMMIT must be 1-64 letters, digits, ".", "_" or "-"; got ${JSON.stringify(fromEnv)}`);
    }
    return fromEnv;
  }
  try {
    const head = execFileSync('git', ['rev-parse', '--short=12', 'HEAD'], {
      cwd,
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).trim();
    if (COMMIT_PATTERN.test(head)) return head;
  } catch {
    // No git, or no commit yet: a development build.
  }
  return 'dev';
}

/** Honours SOURCE_DATE_EPOCH so that rebuilding a commit can reproduce the same files. */
export function resolveBuildTime(env: NodeJS.ProcessEnv, now: () => Date = () => new Date()): string {
  const epoch = env.SOURCE_DATE_EPOCH?.trim();
  if (epoch && /^\d+$/.test(epoch)) return new Date(Number(epoch) * 1000).toISOString();
  return now().toISOString();
}

export function stampServiceWorker(source: string, commit: string): string {
  if (!source.includes(BUILD_COMMIT_PLACEHOLDER)) {
    throw new Error(`sw.js has no ${BUILD_COMMIT_PLACEHOLDER} placeholder`);
  }
  return source.split(BUILD_COMMIT_PLACEHOLDER).join(commit);
}

/** Accepts an http(s) origin, with or without a trailing slash; anything else fails the build. */
function resolveOrigin(name: string, value: string | undefined, fallback: string): string {
  const raw = value?.trim() || fallback;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    throw new Error(`${name} is not a URL: ${JSON.stringify(raw)}`);
  }
  const bare = url.pathname === '/' && !url.search && !url.hash && !url.username && !url.password;
  if ((url.protocol !== 'http:' && url.protocol !== 'https:') || !bare) {
    throw new Error(`${name} must be an http(s) origin such as ${DEFAULT_SERVICE_ORIGIN}; got ${JSON.stringify(raw)}`);
  }
  return url.origin;
}

export function resolveServiceOrigin(env: NodeJS.ProcessEnv): string {
  return resolveOrigin('NUVO_SERVICE_ORIGIN', env.NUVO_SERVICE_ORIGIN, DEFAULT_SERVICE_ORIGIN);
}

/**
 * Where people outside the app open the web edition (links handed to supervisors, clients):
 * NUVO_PUBLIC_WEB_ORIGIN, else the service's origin, which serves the web edition itself.
 */
export function resolvePublicWebOrigin(env: NodeJS.ProcessEnv): string {
  return resolveOrigin('NUVO_PUBLIC_WEB_ORIGIN', env.NUVO_PUBLIC_WEB_ORIGIN, resolveServiceOrigin(env));
}

/**
 * Where the page reads the de-identification entity model from (NUVO_ENTITY_MODEL_ROOT): a
 * folder on the page's own origin that holds one folder per model identifier. Empty (the
 * default) means no model, and scrubbing stays with its patterns. Only a plain absolute path is
 * taken: the model must come from the machine serving the page, never from another host.
 */
export function resolveEntityModelRoot(env: NodeJS.ProcessEnv): string {
  const raw = env.NUVO_ENTITY_MODEL_ROOT?.trim() ?? '';
  if (raw === '') return '';
  const segments = raw.split('/').slice(1);
  const plain =
    raw.startsWith('/') &&
    !raw.startsWith('//') &&
    /^[A-Za-z0-9._~/-]+$/.test(raw) &&
    !segments.some((segment) => segment === '.' || segment === '..');
  if (!plain) {
    throw new Error(`NUVO_ENTITY_MODEL_ROOT must be a path on the page's own origin such as /models/; got ${JSON.stringify(raw)}`);
  }
  return raw.endsWith('/') ? raw : `${raw}/`;
}

function listFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

/**
 * Writes build.json, stamps the service worker with the same commit, and
 * checks the output against what the desktop host relies on.
 */
export function buildInfoPlugin(options: { env: NodeJS.ProcessEnv; cwd: string }): Plugin {
  let config: ResolvedConfig;
  let commit = 'dev';
  return {
    name: 'nuvo:build-info',
    configResolved(resolved) {
      config = resolved;
      commit = resolveBuildCommit(options.env, options.cwd);
    },
    configureServer(server) {
      // The dev server serves public/ raw; give it a stamped worker too.
      server.middlewares.use('/sw.js', (_req, res, next) => {
        const source = join(config.publicDir, 'sw.js');
        if (!existsSync(source)) return next();
        res.setHeader('Content-Type', 'text/javascript; charset=utf-8');
        res.setHeader('Cache-Control', 'no-store');
        res.end(stampServiceWorker(readFileSync(source, 'utf8'), 'dev'));
      });
    },
    generateBundle() {
      if (config.command !== 'build') return;
      const info = { commit, builtAt: resolveBuildTime(options.env) };
      this.emitFile({ type: 'asset', fileName: 'build.json', source: `${JSON.stringify(info, null, 2)}\n` });
    },
    writeBundle() {
      const outDir = resolve(config.root, config.build.outDir);
      const worker = join(outDir, 'sw.js');
      writeFileSync(worker, stampServiceWorker(readFileSync(worker, 'utf8'), commit));

      const problems = checkEntryDocument(readFileSync(join(outDir, 'index.html'), 'utf8'));
      for (const file of listFiles(outDir)) {
        if (readFileSync(file).includes(STYLE_NONCE_PLACEHOLDER)) problems.push(`style nonce placeholder in ${file}`);
      }
      if (problems.length > 0) this.error(`built client breaks the host's rules:\n${problems.join('\n')}`);
    },
  };
}

const PHRASES_PREFIX = 'virtual:nuvo-phrases/';

/**
 * `virtual:nuvo-phrases/<code>`: one language's phrase table, merged at build time from every
 * feature's `phrases/<code>.json`, so each language still loads as a single chunk.
 */
export function phraseTablesPlugin(clientDir: string): Plugin {
  return {
    name: 'nuvo-phrase-tables',
    resolveId(id) {
      return id.startsWith(PHRASES_PREFIX) ? `\0${id}` : null;
    },
    load(id) {
      if (!id.startsWith(`\0${PHRASES_PREFIX}`)) return null;
      const language = id.slice(PHRASES_PREFIX.length + 1);
      const { table, files } = mergePhraseTables(clientDir, language);
      for (const file of files) this.addWatchFile(file);
      return `export default ${JSON.stringify(table)};`;
    },
  };
}
