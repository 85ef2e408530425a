import { mkdirSync } from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import type { Area } from './area.js';
import { MEMORY_DB } from './config.js';

export type Db = Database.Database;

export interface Migration {
  /**
   * One number from a sequence shared by every area (the README's rule): unique, increasing
   * within an area's list, never renumbered or edited once shipped.
   */
  version: number;
  /** For people reading the list; not stored. */
  name: string;
  up: string | ((db: Db) => void);
}

const statements = new WeakMap<Db, Map<string, Database.Statement>>();

/**
 * A prepared statement kept for the life of the database, for queries run once per row of a list
 * (compiling the same SQL for each of a caseload's clients costs more than running it). Only for
 * plain `.get`/`.all`/`.run`: a statement switched to `.pluck()` or `.raw()` keeps that mode.
 */
export function statement(db: Db, sql: string): Database.Statement {
  let cache = statements.get(db);
  if (!cache) statements.set(db, (cache = new Map()));
  let prepared = cache.get(sql);
  if (!prepared) cache.set(sql, (prepared = db.prepare(sql)));
  return prepared;
}

/** A database that cannot be opened or migrated; the message is shown to the user as is. */
export class DatabaseError extends Error {
  override name = 'DatabaseError';
}

export function openDatabase(dbPath: string): Db {
  let db: Db | undefined;
  try {
    if (dbPath !== MEMORY_DB) mkdirSync(path.dirname(dbPath), { recursive: true });
    db = new Database(dbPath);
    if (dbPath !== MEMORY_DB) db.pragma('journal_mode = WAL');
    db.pragma('foreign_keys = ON');
    // The e2e runner and a developer's service may share one file for a moment.
    db.pragma('busy_timeout = 5000');
    return db;
  } catch (error) {
    db?.close();
    throw new DatabaseError(`Cannot open the database at ${dbPath}: ${reasonOf(error)}.`);
  }
}

/**
 * Applies the migrations not yet recorded, each in its own transaction, and returns the
 * versions it applied. A failing migration leaves the ones before it in place.
 */
export function migrate(db: Db, migrations: readonly Migration[]): number[] {
  checkOrder(migrations);
  db.exec(`CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY,
    applied_at TEXT NOT NULL
  )`);

  const newest = db.prepare('SELECT MAX(version) AS v FROM schema_migrations').get() as { v: number | null };
  const known = migrations.at(-1)?.version ?? 0;
  if (newest.v !== null && newest.v > known) {
    // Running older code against a newer schema would write rows it does not understand.
    throw new DatabaseError(
      `The database has schema version ${newest.v}, newer than this devservice knows (${known}); ` +
        'update devservice or choose another --db.',
    );
  }

  const isApplied = db.prepare('SELECT 1 FROM schema_migrations WHERE version = ?').pluck();
  const record = db.prepare('INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)');
  const applied: number[] = [];
  for (const migration of migrations) {
    const apply = db.transaction(() => {
      // Checked inside the write lock so two processes starting together apply it once.
      if (isApplied.get(migration.version)) return false;
      if (typeof migration.up === 'string') db.exec(migration.up);
      else migration.up(db);
      record.run(migration.version, new Date().toISOString());
      return true;
    });
    let didApply: boolean;
    try {
      didApply = apply.immediate();
    } catch (error) {
      throw new DatabaseError(
        `Database migration ${migration.version} (${migration.name}) failed: ${reasonOf(error)}.`,
      );
    }
    if (didApply) applied.push(migration.version);
  }
  return applied;
}

function checkOrder(migrations: readonly Migration[]): void {
  let previous = 0;
  for (const { version, name } of migrations) {
    if (!Number.isInteger(version) || version <= previous) {
      throw new Error(`Migration "${name}" has version ${version}; versions must be integers increasing from 1.`);
    }
    previous = version;
  }
}

function reasonOf(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.replace(/\.$/, '');
}

/** The service's own table, before any area's: seeding records what it has done in it. */
export const coreMigrations: readonly Migration[] = [
  {
    version: 1,
    name: 'meta',
    up: `CREATE TABLE meta (
      key TEXT PRIMARY KEY,
      value TEXT NOT NULL
    ) STRICT`,
  },
];

/**
 * The whole schema: the core migrations and every area's, in version order. An area whose list
 * is not increasing, or a number two areas (or an area and the core) both use, stops the start
 * with a sentence naming them, before the database is touched.
 */
export function schemaOf(list: readonly Pick<Area, 'name' | 'migrations'>[]): Migration[] {
  const areas = [{ name: 'core', migrations: coreMigrations }, ...list];
  const highest = Math.max(0, ...areas.flatMap((area) => (area.migrations ?? []).map((m) => m.version)));
  const owners = new Map<number, string>();
  const all: Migration[] = [];
  for (const { name: area, migrations = [] } of areas) {
    let previous = 0;
    for (const migration of migrations) {
      const { version, name } = migration;
      if (!Number.isInteger(version) || version <= 0) {
        throw new DatabaseError(
          `Migration "${name}" of area "${area}" has version ${version}; versions are whole numbers from 1.`,
        );
      }
      if (version <= previous) {
        throw new DatabaseError(
          `Migration ${version} ("${name}") of area "${area}" comes after ${previous}; an area lists its migrations in increasing order.`,
        );
      }
      const owner = owners.get(version);
      if (owner !== undefined) {
        throw new DatabaseError(
          `Migration ${version} ("${name}") of area "${area}" reuses a number of area "${owner}"; take the next free number, ${highest + 1}.`,
        );
      }
      owners.set(version, area);
      all.push(migration);
      previous = version;
    }
  }
  return all.sort((a, b) => a.version - b.version);
}
