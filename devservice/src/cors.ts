import cors from '@fastify/cors';
import type { FastifyInstance } from 'fastify';

export const CORS_METHODS = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'];
export const CORS_HEADERS = [
  'Authorization',
  'Content-Type',
  'X-Refresh-Token',
  'X-Nuvo-Active-Patient',
  'Idempotency-Key',
];

/**
 * Cross-origin calls come only from the desktop host, which uses bearer tokens (token mode).
 * Credentials stay off so a browser never attaches the cookie-mode session cross-origin, and
 * any other origin gets no CORS headers at all (its preflight falls through to a plain 404).
 */
export function registerCors(app: FastifyInstance, desktopOrigin: string): void {
  void app.register(cors, {
    origin: (origin, callback) => callback(null, origin === desktopOrigin ? desktopOrigin : false),
    methods: CORS_METHODS,
    allowedHeaders: CORS_HEADERS,
    credentials: false,
    // The desktop reads how long a throttled sign-in must wait, and whether a queued save was a
    // replay; script sees only listed headers.
    exposedHeaders: ['Retry-After', 'Idempotent-Replayed'],
    // An OPTIONS from the desktop origin without a request method is answered, not refused as text.
    strictPreflight: false,
  });
}
