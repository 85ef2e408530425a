import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { FastifyInstance } from 'fastify';
import { afterEach, expect, it } from 'vitest';
import { sha256 } from '../auth/passwords.js';
import { areas } from '../areas.js';
import { migrate, openDatabase, schemaOf } from '../db.js';
import { buildServer } from '../server.js';
import { tempDir, testConfig } from '../testing.js';

const folder = tempDir();
let app: FastifyInstance | undefined;
afterEach(async () => {
  await app?.close();
  folder.cleanup();
});

const future = new Date(Date.now() + 86_400_000).toISOString();
const past = '2020-01-01T00:00:00.000Z';

it('links sent before tokens were digested still open, expired ones are refused, and no token stays readable', async () => {
  // A database as it stood before: plain tokens in both tables.
  const file = path.join(folder.dir, 'old.db');
  const db = openDatabase(file);
  migrate(
    db,
    schemaOf(areas).filter((migration) => migration.version !== 140),
  );
  // The demo client these rows belong to is seeded when the service starts on this file.
  db.pragma('foreign_keys = OFF');
  const at = new Date().toISOString();
  const link = db.prepare(
    `INSERT INTO assessment_links (token, patient_id, template_type, expires_at, created_at) VALUES (?, 1, 'gad-7', ?, ?)`,
  );
  link.run('old-open-link-token-aaaaaaaaaaaa', future, at);
  link.run('old-expired-link-token-bbbbbbbbbb', past, at);
  db.prepare(
    `INSERT INTO assessment_checkins (token, patient_id, message, expires_at, created_at) VALUES (?, 1, 'How are you?', ?, ?)`,
  ).run('old-checkin-token-cccccccccccccc', future, at);
  db.close();

  app = buildServer(testConfig({ dbPath: file, demo: true }));
  const links = app.db.prepare('SELECT * FROM assessment_links ORDER BY id').all() as Record<string, unknown>[];
  const checkins = app.db.prepare('SELECT * FROM assessment_checkins').all() as Record<string, unknown>[];
  const digests = [...links, ...checkins].map((row) => row.token_digest);
  for (const token of [
    'old-open-link-token-aaaaaaaaaaaa',
    'old-expired-link-token-bbbbbbbbbb',
    'old-checkin-token-cccccccccccccc',
  ]) {
    expect(digests).toContain(sha256(token));
  }
  expect(JSON.stringify([links, checkins])).not.toMatch(/old-.*-token/);

  const get = (url: string) => app!.inject({ method: 'GET', url: `/api${url}` });
  expect((await get('/public/assess/old-open-link-token-aaaaaaaaaaaa')).json()).toMatchObject({ name: 'GAD-7' });
  expect((await get('/public/checkin/old-checkin-token-cccccccccccccc')).json()).toMatchObject({
    message: 'How are you?',
  });
  const expired = await get('/public/assess/old-expired-link-token-bbbbbbbbbb');
  expect(expired.statusCode).toBe(410);
  expect(expired.json().error).toBe('This link has expired. Ask your clinician for a new one.');

  await app.close();
  app = undefined;
  for (const name of readdirSync(folder.dir)) {
    expect(readFileSync(path.join(folder.dir, name)).toString('latin1'), name).not.toMatch(/old-[a-z-]+-token/);
  }
});
