import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import fastifyStatic from '@fastify/static';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { isApiPath, sendError } from '../http.js';

export const CLIENT_NOT_BUILT = 'The client has not been built. Run make build.';

/** The token the client build puts on each script element; the desktop host swaps the same one. */
export const SCRIPT_NONCE_PLACEHOLDER = '__NUVO_SCRIPT_NONCE__';

const INLINE_SCRIPT = /<script\b(?![^>]*\ssrc\s*=)[^>]*>([\s\S]*?)<\/script>/gi;

/**
 * The browser edition's policy, the desktop window's counterpart: scripts only from here, with
 * this answer's nonce, or inline by hash; styles inline (the UI kit injects them); no plugins,
 * no framing, no <base>, forms only to this origin; the page talks to this origin alone.
 */
export function browserPolicy(nonce: string, inlineScriptHashes: readonly string[]): string {
  const scripts = [`'nonce-${nonce}'`, ...inlineScriptHashes.map((hash) => `'sha256-${hash}'`)];
  return [
    "default-src 'self'",
    `script-src 'self' ${scripts.join(' ')} 'wasm-unsafe-eval'`,
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "media-src 'self' blob:",
    "font-src 'self' data:",
    "connect-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}

/**
 * The entry document as this answer serves it: a fresh 128-bit nonce where the build left the
 * placeholder, and the policy that names it along with the digest of each inline script.
 */
export function entryDocument(html: string): { body: string; policy: string } {
  const nonce = randomBytes(16).toString('base64');
  const body = html.split(SCRIPT_NONCE_PLACEHOLDER).join(nonce);
  const hashes = [...body.matchAll(INLINE_SCRIPT)]
    .map((match) => match[1] ?? '')
    .filter((script) => script !== '')
    .map((script) => createHash('sha256').update(script, 'utf8').digest('base64'));
  return { body, policy: browserPolicy(nonce, [...new Set(hashes)]) };
}

function sendEntryDocument(reply: FastifyReply, indexFile: string): FastifyReply {
  // Read on each answer: a build made while the service runs is served at once.
  const { body, policy } = entryDocument(readFileSync(indexFile, 'utf8'));
  return reply
    .header('content-security-policy', policy)
    .header('cache-control', 'no-cache')
    .type('text/html; charset=utf-8')
    .send(body);
}

/**
 * Serves the built client (browser edition, cookie mode) from one folder. @fastify/static
 * refuses ".." and non-canonical paths (also when percent-encoded), so nothing outside the
 * folder is reachable. The folder may be built after the service starts.
 */
export function registerClient(app: FastifyInstance, clientDist: string): void {
  void app.register(fastifyStatic, {
    root: clientDist,
    prefix: '/',
    wildcard: true,
    // A directory path falls through to the client routes instead of redirecting.
    redirect: false,
    serveDotFiles: false,
    // The entry document is never served as a plain file: it needs its nonce and policy first.
    index: false,
    allowedPath: (pathname) => !isApiPath(pathname),
  });
  const entry = clientFallback(clientDist);
  app.get('/', entry);
  app.get('/index.html', entry);
}

/**
 * Answer for a GET or HEAD outside /api that matched no file: the entry document, so the
 * client's router can show the page. Missing build assets stay 404: answering them with HTML
 * would make the browser fail on a script that is not a script.
 */
export function clientFallback(clientDist: string) {
  const indexFile = path.join(clientDist, 'index.html');
  return (request: FastifyRequest, reply: FastifyReply): FastifyReply | Promise<FastifyReply> => {
    if (!existsSync(indexFile)) return sendError(reply, 503, CLIENT_NOT_BUILT);
    if (isAssetPath(request.url)) return sendError(reply, 404, 'Not found.');
    return sendEntryDocument(reply, indexFile);
  };
}

export function isClientRouteRequest(request: FastifyRequest): boolean {
  return (request.method === 'GET' || request.method === 'HEAD') && !isApiPath(request.url);
}

function isAssetPath(url: string): boolean {
  return (url.split('?', 1)[0] ?? '').startsWith('/assets/');
}
