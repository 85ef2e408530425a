import type { Area } from './area.js';
import type { Config } from './config.js';
import type { Db } from './db.js';

export interface Seeder {
  /** Stable name: a seeder that has run once for a database is recorded and not run again. */
  name: string;
  /** Names it ran under before; a database that had one of them does not run it again. */
  formerly?: readonly string[];
  run(db: Db, config?: Config): void;
}

/** The areas' seeders, in registry order. */
export function seedersOf(areas: readonly Pick<Area, 'seeders'>[]): Seeder[] {
  return areas.flatMap((area) => area.seeders ?? []);
}

/**
 * Runs the seeders this database has not had yet, each in its own transaction, and returns
 * their names. Seeding once keeps demo records a developer has edited or deleted that way.
 */
export function seedDemoData(db: Db, list: readonly Seeder[], config?: Config): string[] {
  const done = db.prepare('SELECT 1 FROM meta WHERE key = ?').pluck();
  const mark = db.prepare('INSERT INTO meta (key, value) VALUES (?, ?)');
  const ran: string[] = [];
  for (const seeder of list) {
    const key = `seed:${seeder.name}`;
    const runOnce = db.transaction(() => {
      if (done.get(key) || seeder.formerly?.some((name) => done.get(`seed:${name}`))) return false;
      seeder.run(db, config);
      mark.run(key, new Date().toISOString());
      return true;
    });
    if (runOnce.immediate()) ran.push(seeder.name);
  }
  return ran;
}
