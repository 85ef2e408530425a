import { createHash } from 'node:crypto';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { FIXTURE_INDEX, FIXTURE_SCRIPT, FIXTURE_SECRET, tempDir, testConfig, writeFixtureDist } from '../testing.js';
import { browserPolicy, CLIENT_NOT_BUILT } from './routes.js';

let app: FastifyInstance;
let dist: string;
let cleanup: () => void;

beforeEach(() => {
  const tmp = tempDir();
  cleanup = tmp.cleanup;
  dist = writeFixtureDist(tmp.dir);
  app = buildServer(testConfig({ clientDist: dist }));
});
afterEach(async () => {
  await app.close();
  cleanup();
});

describe('serving the built client', () => {
  it('serves files with their content types; the entry document is never cached', async () => {
    const index = await app.inject({ method: 'GET', url: '/' });
    expect(index.statusCode).toBe(200);
    expect(index.headers['content-type']).toBe('text/html; charset=utf-8');
    expect(index.headers['cache-control']).toBe('no-cache');
    expect(index.body).toBe(FIXTURE_INDEX);

    const script = await app.inject({ method: 'GET', url: '/assets/app.js' });
    expect(script.statusCode).toBe(200);
    expect(script.headers['content-type']).toMatch(/^(application|text)\/javascript/);
    expect(script.headers['cache-control']).not.toBe('no-cache');
    expect(script.body).toBe(FIXTURE_SCRIPT);
  });

  it.each(['/dashboard', '/t/dashboard', '/client/messages?tab=unread', '/hours-share/abc.def.ghi', '/index.html'])(
    'answers the client route %s with the entry document',
    async (url) => {
      const get = await app.inject({ method: 'GET', url });
      expect(get.statusCode).toBe(200);
      expect(get.headers['content-type']).toBe('text/html; charset=utf-8');
      expect(get.headers['cache-control']).toBe('no-cache');
      expect(get.body).toBe(FIXTURE_INDEX);

      const head = await app.inject({ method: 'HEAD', url });
      expect(head.statusCode).toBe(200);
      expect(head.headers['content-type']).toBe('text/html; charset=utf-8');
      expect(head.body).toBe('');
    },
  );

  it.each<[string, 'GET' | 'POST', string]>([
    ['a missing build asset', 'GET', '/assets/missing-3f2a.js'],
    ['an unknown API path', 'GET', '/api/nope'],
    ['the bare API prefix', 'GET', '/api'],
    ['a POST to a client route', 'POST', '/dashboard'],
  ])('answers %s with a JSON 404, not the entry document', async (_name, method, url) => {
    const response = await app.inject({ method, url });
    expect(response.statusCode).toBe(404);
    expect(response.json()).toEqual({ error: 'Not found.' });
  });
});

describe("the browser edition's policy", () => {
  const inline = "navigator.serviceWorker.register('/sw.js');";
  const document =
    '<!doctype html><script type="module" nonce="__NUVO_SCRIPT_NONCE__" src="/assets/app.js"></script>' +
    `<script>${inline}</script>`;

  it('gives the entry document a fresh nonce per answer, the inline script by hash, and no framing', async () => {
    writeFileSync(path.join(dist, 'index.html'), document);
    const nonces = new Set<string>();
    for (const url of ['/', '/index.html', '/patients']) {
      const answer = await app.inject({ method: 'GET', url });
      const nonce = /nonce="([^"]+)"/.exec(answer.body)?.[1] ?? '';
      expect(Buffer.from(nonce, 'base64')).toHaveLength(16);
      nonces.add(nonce);
      const policy = answer.headers['content-security-policy'] as string;
      expect(policy).toBe(browserPolicy(nonce, [createHash('sha256').update(inline).digest('base64')]));
      for (const directive of [
        "frame-ancestors 'none'",
        "base-uri 'none'",
        "form-action 'self'",
        "object-src 'none'",
        `script-src 'self' 'nonce-${nonce}' 'sha256-`,
      ]) {
        expect(policy).toContain(directive);
      }
      expect(policy.split('; ').find((d) => d.startsWith('script-src'))).not.toContain('unsafe-inline');
      expect(answer.body).not.toContain('__NUVO_SCRIPT_NONCE__');
    }
    expect(nonces.size).toBe(3);
  });

  it.each(['/', '/assets/app.js', '/api/health', '/api/nope'])(
    '%s is never sniffed and sends no referrer',
    async (url) => {
      const answer = await app.inject({ method: 'GET', url });
      expect(answer.headers['x-content-type-options']).toBe('nosniff');
      expect(answer.headers['referrer-policy']).toBe('no-referrer');
    },
  );
});

describe('path traversal', () => {
  // Sent over a real socket: the paths must reach the server byte for byte, unnormalized.
  function rawGet(port: number, rawPath: string): Promise<{ status: number; body: string }> {
    return new Promise((resolve, reject) => {
      const request = http.request({ host: '127.0.0.1', port, path: rawPath, method: 'GET' }, (response) => {
        let body = '';
        response.setEncoding('utf8');
        response.on('data', (chunk: string) => (body += chunk));
        response.on('end', () => resolve({ status: response.statusCode ?? 0, body }));
      });
      request.on('error', reject);
      request.end();
    });
  }

  it.each([
    '/../secret.txt',
    '/assets/../../secret.txt',
    '/%2e%2e/secret.txt',
    '/%2E%2E/secret.txt',
    '/%2e%2e%2fsecret.txt',
    '/assets/..%2f..%2fsecret.txt',
    '/assets%2f..%2f..%2fsecret.txt',
    '/..%5csecret.txt',
    '/%252e%252e/secret.txt',
    '//secret.txt',
    '/api/../../secret.txt',
  ])('never serves a file outside the folder for %s', async (rawPath) => {
    await app.listen({ host: '127.0.0.1', port: 0 });
    const { port } = app.server.address() as AddressInfo;
    const { status, body } = await rawGet(port, rawPath);
    expect(body).not.toContain(FIXTURE_SECRET);
    if (status === 200) expect(body).toBe(FIXTURE_INDEX);
    else expect(JSON.parse(body)).toHaveProperty('error');
  });
});

describe('without a client build', () => {
  it('answers 503 for the client while the API works, and serves a build made later', async () => {
    await app.close();
    rmSync(dist, { recursive: true });
    app = buildServer(testConfig({ clientDist: dist }));
    for (const url of ['/', '/dashboard', '/assets/app.js']) {
      const response = await app.inject({ method: 'GET', url });
      expect(response.statusCode).toBe(503);
      expect(response.json()).toEqual({ error: CLIENT_NOT_BUILT });
    }
    expect((await app.inject({ method: 'GET', url: '/api/health' })).statusCode).toBe(200);

    mkdirSync(dist);
    writeFileSync(path.join(dist, 'index.html'), FIXTURE_INDEX);
    const later = await app.inject({ method: 'GET', url: '/dashboard' });
    expect(later.statusCode).toBe(200);
    expect(later.body).toBe(FIXTURE_INDEX);
  });
});
