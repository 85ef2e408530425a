import { createHash } from 'node:crypto';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { type Db, DatabaseError, type Migration, migrate, openDatabase, schemaOf } from './db.js';
import { areas } from './areas.js';
import { tempDir } from './testing.js';

const migrations = schemaOf(areas);

const cleanups: (() => void)[] = [];
afterEach(() => {
  while (cleanups.length) cleanups.pop()!();
});

function fileDb(): { file: string; open: () => Db } {
  const tmp = tempDir();
  cleanups.push(tmp.cleanup);
  const file = path.join(tmp.dir, 'nested', 'deeper', 'devservice.db');
  return {
    file,
    open: () => {
      const db = openDatabase(file);
      cleanups.push(() => db.close());
      return db;
    },
  };
}

const versions = (db: Db) => db.prepare('SELECT version FROM schema_migrations ORDER BY version').pluck().all();
const tables = (db: Db) =>
  db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").pluck().all();

describe('openDatabase', () => {
  it('creates the parent folders and uses WAL for a file', () => {
    const { file, open } = fileDb();
    const db = open();
    expect(existsSync(file)).toBe(true);
    expect(db.pragma('journal_mode', { simple: true })).toBe('wal');
    expect(db.pragma('foreign_keys', { simple: true })).toBe(1);
  });

  it('reports a path it cannot open as a sentence', () => {
    const tmp = tempDir();
    cleanups.push(tmp.cleanup);
    mkdirSync(path.join(tmp.dir, 'a-folder'));
    expect(() => openDatabase(path.join(tmp.dir, 'a-folder'))).toThrow(
      new RegExp(`^Cannot open the database at ${tmp.dir}/a-folder: .+\\.$`),
    );
  });
});

describe('migrate', () => {
  it('applies the schema once; a restart is a no-op that keeps the data', () => {
    const { open } = fileDb();
    const first = open();
    expect(migrate(first, migrations)).toEqual(migrations.map((m) => m.version));
    first.prepare("INSERT INTO meta (key, value) VALUES ('kept', 'yes')").run();
    first.close();

    const second = open();
    expect(migrate(second, migrations)).toEqual([]);
    expect(migrate(second, migrations)).toEqual([]);
    expect(versions(second)).toEqual(migrations.map((m) => m.version));
    expect(second.prepare("SELECT value FROM meta WHERE key = 'kept'").pluck().get()).toBe('yes');
  });

  it('rolls back a failing migration and keeps the earlier ones', () => {
    const { open } = fileDb();
    const db = open();
    const good: Migration = { version: 1, name: 'notes', up: 'CREATE TABLE notes (id INTEGER PRIMARY KEY)' };
    const broken: Migration = {
      version: 2,
      name: 'half done',
      // The first statement succeeds; the second fails, and neither may remain.
      up: 'CREATE TABLE half (id INTEGER); INSERT INTO notes (missing_column) VALUES (1);',
    };
    const after: Migration = { version: 3, name: 'after', up: (d) => d.exec('CREATE TABLE after_it (id INTEGER)') };

    expect(() => migrate(db, [good, broken, after])).toThrow(DatabaseError);
    expect(() => migrate(db, [good, broken, after])).toThrow(/^Database migration 2 \(half done\) failed: .+\.$/);
    expect(versions(db)).toEqual([1]);
    expect(tables(db)).toEqual(['notes', 'schema_migrations']);

    const fixed: Migration = { ...broken, up: 'CREATE TABLE half (id INTEGER)' };
    expect(migrate(db, [good, fixed, after])).toEqual([2, 3]);
    expect(tables(db)).toEqual(['after_it', 'half', 'notes', 'schema_migrations']);
  });

  it('rolls back a migration function that throws', () => {
    const db = openDatabase(':memory:');
    cleanups.push(() => db.close());
    const throwing: Migration = {
      version: 1,
      name: 'throws',
      up: (d) => {
        d.exec('CREATE TABLE t (id INTEGER)');
        throw new Error('data check failed');
      },
    };
    expect(() => migrate(db, [throwing])).toThrow(/data check failed/);
    expect(versions(db)).toEqual([]);
    expect(tables(db)).toEqual(['schema_migrations']);
  });

  it('refuses a database written by a newer schema', () => {
    const db = openDatabase(':memory:');
    cleanups.push(() => db.close());
    migrate(db, [...migrations, { version: 999, name: 'future', up: 'CREATE TABLE future (id INTEGER)' }]);
    expect(() => migrate(db, migrations)).toThrow(/schema version 999, newer than this devservice knows/);
  });

  it.each<[string, Migration[]]>([
    [
      'out of order',
      [
        { version: 2, name: 'b', up: '' },
        { version: 1, name: 'a', up: '' },
      ],
    ],
    [
      'duplicated',
      [
        { version: 1, name: 'a', up: '' },
        { version: 1, name: 'b', up: '' },
      ],
    ],
    ['not positive', [{ version: 0, name: 'zero', up: '' }]],
    ['not an integer', [{ version: 1.5, name: 'half', up: '' }]],
  ])('rejects a list whose versions are %s before touching the database', (_name, list) => {
    const db = openDatabase(':memory:');
    cleanups.push(() => db.close());
    expect(() => migrate(db, list)).toThrow(/versions must be integers increasing from 1/);
    expect(tables(db)).toEqual([]);
  });
});

describe('schemaOf', () => {
  const m = (version: number, name = `m${version}`): Migration => ({ version, name, up: '' });

  it('merges the areas in version order after the core', () => {
    const schema = schemaOf([
      { name: 'later', migrations: [m(5), m(9)] },
      { name: 'earlier', migrations: [m(2), m(7)] },
      { name: 'none' },
    ]);
    expect(schema.map((x) => x.version)).toEqual([1, 2, 5, 7, 9]);
  });

  it.each<[string, { name: string; migrations: Migration[] }[], string]>([
    [
      'a number two areas use',
      [
        { name: 'alpha', migrations: [m(5)] },
        { name: 'beta', migrations: [m(3), m(5, 'dup')] },
      ],
      'Migration 5 ("dup") of area "beta" reuses a number of area "alpha"; take the next free number, 6.',
    ],
    [
      'the core’s number',
      [{ name: 'alpha', migrations: [m(1, 'mine')] }],
      'Migration 1 ("mine") of area "alpha" reuses a number of area "core"; take the next free number, 2.',
    ],
    [
      'an area out of order',
      [{ name: 'alpha', migrations: [m(4), m(3, 'late')] }],
      'Migration 3 ("late") of area "alpha" comes after 4; an area lists its migrations in increasing order.',
    ],
    [
      'a number repeated in one area',
      [{ name: 'alpha', migrations: [m(4), m(4, 'again')] }],
      'Migration 4 ("again") of area "alpha" comes after 4; an area lists its migrations in increasing order.',
    ],
    [
      'a number that is not a whole one',
      [{ name: 'alpha', migrations: [m(2.5, 'half')] }],
      'Migration "half" of area "alpha" has version 2.5; versions are whole numbers from 1.',
    ],
  ])('stops the start on %s, naming it', (_case, list, message) => {
    expect(() => schemaOf(list)).toThrow(new DatabaseError(message));
  });

  it('stops the server before it opens the database', async () => {
    const { buildServer } = await import('./server.js');
    const { testConfig } = await import('./testing.js');
    const tmp = tempDir();
    cleanups.push(tmp.cleanup);
    const registry = await import('./areas.js');
    const broken = { name: 'broken', migrations: [{ version: 3, name: 'clash', up: '' }] };
    (registry.areas as unknown as object[]).push(broken);
    try {
      const file = path.join(tmp.dir, 'x.db');
      expect(() => buildServer(testConfig({ dbPath: file }))).toThrow(
        /Migration 3 \("clash"\) of area "broken" reuses a number of area "legal"/,
      );
      expect(existsSync(file)).toBe(false);
    } finally {
      (registry.areas as unknown as object[]).pop();
    }
  });

  // Databases on developers' machines recorded these versions as applied: the SQL behind each
  // must stay what they ran. A change to the schema is a new migration, never an edit.
  it('keeps every shipped migration as it shipped', () => {
    const digest = (up: Migration['up']) =>
      typeof up === 'string' ? createHash('sha256').update(up).digest('hex').slice(0, 16) : 'function';
    const shipped: Record<number, string> = {
      1: '20958082443c8a46',
      2: '269e478b3ff82406',
      3: 'e503354335e72628',
      4: '3ac23c8e7afa28b2',
      10: '620132b5b4f84c7a',
      20: '63c9404dfb84d063',
      21: 'f0efdea568667c5b',
    };
    const now = Object.fromEntries(
      migrations.filter((x) => x.version in shipped).map((x) => [x.version, digest(x.up)]),
    );
    expect(now).toEqual(shipped);
  });
});
