// Helpers shared by the tests; not part of the built service.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { FastifyInstance } from 'fastify';
import { type Config, DEFAULT_DEMO_ACCOUNTS, DEFAULT_DESKTOP_ORIGIN, MEMORY_DB } from './config.js';

export function testConfig(overrides: Partial<Config> = {}): Config {
  return {
    host: '127.0.0.1',
    port: 0,
    dbPath: MEMORY_DB,
    demo: false,
    clientDist: path.join(tmpdir(), 'nuvo-devservice-no-such-dist'),
    desktopOrigin: DEFAULT_DESKTOP_ORIGIN,
    logLevel: 'silent',
    accessTtlSeconds: 900,
    refreshTtlSeconds: 3600,
    outboxDir: null,
    demoAccounts: { ...DEFAULT_DEMO_ACCOUNTS, backupCodes: [...DEFAULT_DEMO_ACCOUNTS.backupCodes] },
    ...overrides,
  };
}

export function tempDir(): { dir: string; cleanup: () => void } {
  const dir = mkdtempSync(path.join(tmpdir(), 'nuvo-devservice-test-'));
  return { dir, cleanup: () => rmSync(dir, { recursive: true, force: true }) };
}

export const FIXTURE_INDEX = '<!doctype html><title>fixture client</title><div id="root"></div>';
export const FIXTURE_SCRIPT = 'console.log("fixture app");\n';
export const FIXTURE_SECRET = 'outside-the-dist-folder';

/** A built client of two files, with a file beside the folder that must never be served. */
export function writeFixtureDist(dir: string): string {
  const dist = path.join(dir, 'dist');
  mkdirSync(path.join(dist, 'assets'), { recursive: true });
  writeFileSync(path.join(dist, 'index.html'), FIXTURE_INDEX);
  writeFileSync(path.join(dist, 'assets', 'app.js'), FIXTURE_SCRIPT);
  writeFileSync(path.join(dir, 'secret.txt'), FIXTURE_SECRET);
  return dist;
}

/** Headers of a token-mode caller: the desktop window's origin. */
export const DESKTOP = { origin: DEFAULT_DESKTOP_ORIGIN };

/** Signs a demo clinician in through the real call and returns the headers of their bearer session. */
export async function bearerFor(app: FastifyInstance, email: string): Promise<Record<string, string>> {
  const login = await app.inject({
    method: 'POST',
    url: '/api/auth/login',
    headers: DESKTOP,
    payload: { email, password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword },
  });
  return { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
}
