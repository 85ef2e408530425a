// Helpers shared by the tests; not part of the built service.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { FastifyInstance, InjectOptions } from 'fastify';
import { afterEach, beforeEach, expect } from 'vitest';
import { issueSession } from './auth/sessions.js';
import { type Config, DEFAULT_DEMO_ACCOUNTS, DEFAULT_DESKTOP_ORIGIN, MEMORY_DB } from './config.js';
import { type Db, migrate, openDatabase, schemaOf } from './db.js';
import type { Fields } from './http.js';
import { DEFAULT_SIGNIN_LIMITS } from './rateLimit.js';
import { areas } from './areas.js';
import { buildServer } from './server.js';
import { type CreateOptions, createPatient, type PatientRecord } from './patients/store.js';
import { addSession } from './sessions/store.js';
import { clinicianToday } from './shared/clinicianDay.js';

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
    publicOrigin: null,
    signInLimits: { ...DEFAULT_SIGNIN_LIMITS },
    aiEndpoint: null,
    aiTimeoutMs: 5000,
    speechEndpoint: null,
    outsideCalendar: true,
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

/** What a browser tab on this origin sends with every write: inject()'s host as its Origin. */
export const SAME_ORIGIN = { origin: 'http://localhost:80' };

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

/** The browser's own session: the cookie a same-origin sign-in of a demo clinician sets. */
export async function cookieFor(app: FastifyInstance, email: string): Promise<string> {
  const login = await app.inject({
    method: 'POST',
    url: '/api/auth/login',
    payload: { email, password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword },
  });
  const session = (login.cookies as { name: string; value: string }[]).find((c) => c.name === 'nuvo_session');
  return `nuvo_session=${session?.value ?? ''}`;
}

/** Full paths and methods from Fastify's printed route tree, whose lines nest by indentation. */
export function routeList(tree: string): { path: string; methods: string[] }[] {
  const parents: string[] = [];
  const routes: { path: string; methods: string[] }[] = [];
  for (const line of tree.split('\n')) {
    const at = line.search(/[├└]── /);
    if (at < 0) continue;
    const depth = at / 4;
    const m = /^(\S+)(?: \(([A-Z, ]+)\))?/.exec(line.slice(at + 4));
    if (!m) continue;
    const path = (parents[depth - 1] ?? '') + (m[1] as string);
    parents[depth] = path;
    parents.length = depth + 1;
    if (m[2]) routes.push({ path: path.replace(/\/+/g, '/'), methods: m[2].split(', ') });
  }
  return routes;
}

// Record factories: tests that make their own records depend on no demo name or id.

let serial = 0;
const next = () => (serial += 1);

/** A migrated in-memory database without demo data; the caller closes it. */
export function emptyDb(): Db {
  const db = openDatabase(MEMORY_DB);
  migrate(db, schemaOf(areas));
  return db;
}

/** A verified clinician who can hold records (no usable password: sign in with bearerOf). */
export function makeClinician(db: Db, fields: { credential_type?: 'trainee' | 'associate' | 'licensed' } = {}): number {
  const n = next();
  const result = db
    .prepare(
      `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, email_verified_at, created_at)
       VALUES (?, 'no-password', ?, ?, ?, ?, ?)`,
    )
    .run(
      `clinician-${n}@example.test`,
      'Test',
      `Clinician ${n}`,
      fields.credential_type ?? 'licensed',
      new Date().toISOString(),
      new Date().toISOString(),
    );
  return Number(result.lastInsertRowid);
}

/** Bearer headers of a fresh session for a clinician made with makeClinician. */
export function bearerOf(app: FastifyInstance, therapistId: number): Record<string, string> {
  return { ...DESKTOP, authorization: `Bearer ${issueSession(app, 'clinician', therapistId).token}` };
}

/** A chart of that clinician; fields as the client would send them. */
export function makePatient(
  db: Db,
  therapistId: number,
  fields: Fields = {},
  options: CreateOptions = {},
): PatientRecord {
  return createPatient(db, therapistId, { display_name: `Client ${next()}`, ...fields }, options);
}

function therapistOf(db: Db, patientId: number): number {
  return db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId) as number;
}

/** A session on a chart, by default unsigned and dated the clinician's today. */
export function makeSession(
  db: Db,
  patientId: number,
  session: { date?: string; signed?: boolean; fields?: Fields } = {},
): number {
  return addSession(db, patientId, {
    date: session.date ?? clinicianToday(db, therapistOf(db, patientId)),
    format: 'SOAP',
    fields: session.fields ?? {},
    signed: session.signed ?? false,
  });
}

/** Matches the ApiError a store call throws: its status and sentence. */
export const refusal = (status: number, message: string) =>
  expect.objectContaining({ name: 'ApiError', status, message });

/** A PNG whose header claims the given size: what a photo reader must refuse before decoding anything. */
export function pngClaiming(width: number, height: number): Buffer {
  const header = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(header, 0);
  header.writeUInt32BE(13, 8);
  header.write('IHDR', 12, 'latin1');
  header.writeUInt32BE(width, 16);
  header.writeUInt32BE(height, 20);
  header.writeUInt8(8, 24);
  header.writeUInt8(2, 25);
  return header;
}

export type CallMethod = NonNullable<InjectOptions['method']>;

/** One API call as the account the headers sign in: the path is under /api, a body only when given. */
export function call(
  app: FastifyInstance,
  headers: Record<string, string>,
  method: CallMethod,
  url: string,
  payload?: object,
) {
  return app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });
}

export interface TestServer {
  /** The service of the running test; a new one, with a new in-memory database, for each test. */
  readonly app: FastifyInstance;
  /** `call` on this test's service. */
  call(headers: Record<string, string>, method: CallMethod, url: string, payload?: object): ReturnType<typeof call>;
}

/**
 * Builds the service before each test of the file (or describe block) it is called in, and closes
 * it after. Call it before any beforeEach that signs in, so the service is there first.
 */
export function testServer(overrides: Partial<Config> = {}): TestServer {
  let current: FastifyInstance | null = null;
  beforeEach(() => {
    current = buildServer(testConfig(overrides));
  });
  afterEach(async () => {
    await current?.close();
    current = null;
  });
  const server: TestServer = {
    get app() {
      if (!current) throw new Error('testServer: the service exists only while a test runs.');
      return current;
    },
    call: (headers, method, url, payload) => call(server.app, headers, method, url, payload),
  };
  return server;
}
