import fastifyCookie from '@fastify/cookie';
import { type AiProvider, createAiProvider } from './ai/provider.js';
import Fastify, { type FastifyInstance, type FastifyRequest } from 'fastify';
import { Outbox } from './auth/outbox.js';
import { refuseCrossSiteCookieWrites, refuseStaffClinicalWrites } from './auth/sessions.js';
import type { Config } from './config.js';
import { registerCors } from './cors.js';
import { type Db, migrate, openDatabase, schemaOf } from './db.js';
import { installHttpConventions, sendError } from './http.js';
import { isAnonymousPath, type MatchedRoute, redactUrl } from './logRedaction.js';
import { SignInThrottle } from './rateLimit.js';
import { areas } from './areas.js';
import { type PhotoReader, photoReader } from './shared/ocr.js';
import { clientFallback, isClientRouteRequest, registerClient } from './static/routes.js';
import { seedDemoData, seedersOf } from './seed.js';

declare module 'fastify' {
  interface FastifyInstance {
    config: Config;
    db: Db;
    outbox: Outbox;
    signInThrottle: SignInThrottle;
    /** Every AI answer goes through it: the configured endpoint, or the deterministic composer. */
    ai: AiProvider;
    /** One recognition worker for every area that reads photographed pages; it starts on the first photo. */
    photos: PhotoReader;
  }
}

export interface ServerOptions {
  /** Where log lines go instead of stdout (tests read them). */
  logStream?: { write(line: string): void };
}

/** Headers that carry credentials; later calls pass passwords and tokens through here. */
const SECRET_HEADERS = ['authorization', 'cookie', 'set-cookie', 'x-refresh-token'];
export const REDACTED_LOG_PATHS = SECRET_HEADERS.flatMap((name) => [`headers["${name}"]`, `*.headers["${name}"]`]);

/**
 * Opens and migrates the database, seeds demo data when asked, and wires every route. Does
 * not listen: main.ts does, and tests use inject() or listen on port 0.
 */
/** The route a request matched, so the log can take its secret parameters out of the URL. */
function matchedRoute(request: FastifyRequest): MatchedRoute | undefined {
  const pattern = request.routeOptions?.url;
  if (!pattern) return undefined;
  const config = request.routeOptions.config as { secretParams?: readonly string[] } | undefined;
  return { pattern, secretParams: config?.secretParams };
}

export function buildServer(config: Config, options: ServerOptions = {}): FastifyInstance {
  // A misnumbered migration stops the start before the database file is even opened.
  const schema = schemaOf(areas);
  const db = openDatabase(config.dbPath);
  try {
    migrate(db, schema);
    if (config.demo) seedDemoData(db, seedersOf(areas), config);
  } catch (error) {
    db.close();
    throw error;
  }

  // Request bodies are never logged: the default serializers log method, URL and status only.
  const app = Fastify({
    logger: {
      level: config.logLevel,
      redact: { paths: REDACTED_LOG_PATHS, censor: '[redacted]' },
      serializers: {
        // As Fastify's own request serializer, with secrets taken out of the URL.
        req: (request: FastifyRequest) => ({
          method: request.method,
          url: redactUrl(request.url, matchedRoute(request)),
          host: request.host,
          ...(isAnonymousPath(request.url)
            ? {}
            : { remoteAddress: request.ip, remotePort: request.socket?.remotePort }),
        }),
      },
      ...(options.logStream ? { stream: options.logStream } : {}),
    },
  });
  app.decorate('config', config);
  app.decorate('db', db);
  app.decorate('outbox', new Outbox(config.outboxDir, app.log));
  app.decorate('signInThrottle', new SignInThrottle(config.signInLimits));
  app.decorate('ai', createAiProvider({ endpoint: config.aiEndpoint, timeoutMs: config.aiTimeoutMs }));
  app.decorate('photos', photoReader());
  app.addHook('onClose', async () => {
    await app.photos.close();
    db.close();
  });

  installHttpConventions(app);
  // Every answer, API and client alike: no content-type guessing, no address leaking onward.
  app.addHook('onSend', async (_request, reply) => {
    void reply.header('x-content-type-options', 'nosniff').header('referrer-policy', 'no-referrer');
  });
  void app.register(fastifyCookie);
  // preHandler: by then the cookie plugin's own onRequest hook has parsed request.cookies. Every
  // path, not only what reads as /api: the router decodes "/%61pi/…" to an API route.
  app.addHook('preHandler', async (request) => {
    refuseCrossSiteCookieWrites(request);
    refuseStaffClinicalWrites(request);
  });
  // Registered on the root so their hooks and reply.sendFile reach every route.
  registerCors(app, config.desktopOrigin);
  for (const area of areas) if (area.routes) void app.register(area.routes, { prefix: '/api' });
  registerClient(app, config.clientDist);

  const fallback = clientFallback(config.clientDist);
  app.setNotFoundHandler((request, reply) =>
    isClientRouteRequest(request) ? fallback(request, reply) : sendError(reply, 404, 'Not found.'),
  );
  return app;
}
