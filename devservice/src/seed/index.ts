import type { Config } from '../config.js';
import type { Db } from '../db.js';
import { accountsSeeder } from './accounts.js';
import { caseloadSeeder } from './caseload.js';
import { workspaceSeeder } from './workspace.js';

export interface Seeder {
  /** Stable name: a seeder that has run once for a database is recorded and not run again. */
  name: string;
  run(db: Db, config?: Config): void;
}

/** Demo data, in order. Later areas append their seeders here. */
export const seeders: readonly Seeder[] = [accountsSeeder, caseloadSeeder, workspaceSeeder];

/**
 * Runs the seeders this database has not had yet, each in its own transaction, and returns
 * their names. Seeding once keeps demo records a developer has edited or deleted that way.
 */
export function seedDemoData(db: Db, list: readonly Seeder[] = seeders, config?: Config): string[] {
  const done = db.prepare('SELECT 1 FROM meta WHERE key = ?').pluck();
  const mark = db.prepare('INSERT INTO meta (key, value) VALUES (?, ?)');
  const ran: string[] = [];
  for (const seeder of list) {
    const key = `seed:${seeder.name}`;
    const runOnce = db.transaction(() => {
      if (done.get(key)) return false;
      seeder.run(db, config);
      mark.run(key, new Date().toISOString());
      return true;
    });
    if (runOnce.immediate()) ran.push(seeder.name);
  }
  return ran;
}
