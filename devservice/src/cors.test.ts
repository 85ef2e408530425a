import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from './server.js';
import { testConfig } from './testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig());
});
afterEach(() => app.close());

const DESKTOP = 'nuvo://localhost';
const corsHeaders = (headers: Record<string, unknown>) =>
  Object.keys(headers).filter((name) => name.startsWith('access-control-'));

describe('CORS for the desktop origin', () => {
  it('answers a preflight with the allowed methods and headers, without credentials', async () => {
    const response = await app.inject({
      method: 'OPTIONS',
      url: '/api/health',
      headers: {
        origin: DESKTOP,
        'access-control-request-method': 'PATCH',
        'access-control-request-headers': 'authorization, content-type, x-refresh-token, x-nuvo-active-patient',
      },
    });
    expect(response.statusCode).toBe(204);
    expect(response.headers['access-control-allow-origin']).toBe(DESKTOP);
    expect(response.headers['access-control-allow-methods']).toBe('GET, POST, PUT, PATCH, DELETE, OPTIONS');
    expect(response.headers['access-control-allow-headers']).toBe(
      'Authorization, Content-Type, X-Refresh-Token, X-Nuvo-Active-Patient, Idempotency-Key',
    );
    expect(response.headers['access-control-allow-credentials']).toBeUndefined();
    expect(response.headers.vary).toContain('Origin');
  });

  it('reflects the origin on an actual request', async () => {
    const response = await app.inject({ method: 'GET', url: '/api/health', headers: { origin: DESKTOP } });
    expect(response.statusCode).toBe(200);
    expect(response.headers['access-control-allow-origin']).toBe(DESKTOP);
    expect(response.headers['access-control-allow-credentials']).toBeUndefined();
    expect(response.headers['access-control-expose-headers']).toBe('Retry-After, Idempotent-Replayed');
  });

  it.each([
    'https://evil.example',
    'null',
    'nuvo://localhost.evil.example',
    'nuvo://localhost:1',
    'http://localhost:8787',
  ])('gives %s no CORS headers', async (origin) => {
    const simple = await app.inject({ method: 'GET', url: '/api/health', headers: { origin } });
    expect(simple.statusCode).toBe(200);
    expect(corsHeaders(simple.headers)).toEqual([]);

    const preflight = await app.inject({
      method: 'OPTIONS',
      url: '/api/health',
      headers: { origin, 'access-control-request-method': 'POST' },
    });
    expect(preflight.statusCode).toBe(404);
    expect(preflight.json()).toEqual({ error: 'Not found.' });
    expect(corsHeaders(preflight.headers)).toEqual([]);
  });

  it('adds nothing to a same-origin request without an Origin header', async () => {
    const response = await app.inject({ method: 'GET', url: '/api/health' });
    expect(corsHeaders(response.headers)).toEqual([]);
  });
});
