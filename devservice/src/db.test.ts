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
    ['out of order', [{ version: 2, name: 'b', up: '' }, { version: 1, name: 'a', up: '' }]],
    ['duplicated', [{ version: 1, name: 'a', up: '' }, { version: 1, name: 'b', up: '' }]],
    ['not positive', [{ version: 0, name: 'zero', up: '' }]],
    ['not an integer', [{ version: 1.5, name: 'half', up: '' }]],
  ])('rejects a list whose versions are %s before touching the database', (_name, list) => {
    const db = openDatabase(':memory:');
    cleanups.push(() => db.close());
    expect(() => migrate(db, list)).toThrow(/versions must be integers increasing from 1/);
    expect(tables(db)).toEqual([]);
  });
});
