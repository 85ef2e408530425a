import { existsSync } from 'node:fs';
import path from 'node:path';
import fastifyStatic from '@fastify/static';
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { isApiPath, sendError } from '../http.js';

export const CLIENT_NOT_BUILT = 'The client has not been built. Run make build.';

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
    index: 'index.html',
    // A directory path falls through to the client routes instead of redirecting.
    redirect: false,
    serveDotFiles: false,
    allowedPath: (pathname) => !isApiPath(pathname),
    setHeaders: (reply, filePath) => {
      // The entry document names the hashed assets of the current build; never reuse a stale one.
      if (path.basename(filePath) === 'index.html') reply.header('cache-control', 'no-cache');
    },
  });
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
    return reply.sendFile('index.html');
  };
}

export function isClientRouteRequest(request: FastifyRequest): boolean {
  return (request.method === 'GET' || request.method === 'HEAD') && !isApiPath(request.url);
}

function isAssetPath(url: string): boolean {
  return (url.split('?', 1)[0] ?? '').startsWith('/assets/');
}
