import { afterEach, describe, expect, it } from 'vitest';
import { areas } from './areas.js';
import { type Db, migrate, openDatabase, schemaOf } from './db.js';
import { type Seeder, seedDemoData, seedersOf } from './seed.js';
import { testConfig } from './testing.js';

let db: Db;
afterEach(() => db.close());

function freshDb(): Db {
  db = openDatabase(':memory:');
  migrate(db, schemaOf(areas));
  db.exec('CREATE TABLE demo_rows (name TEXT)');
  return db;
}

const insert = (name: string): Seeder => ({
  name,
  run: (d) => d.prepare('INSERT INTO demo_rows (name) VALUES (?)').run(name),
});
const rows = (d: Db) => d.prepare('SELECT name FROM demo_rows ORDER BY rowid').pluck().all();

describe('seedDemoData', () => {
  it('runs each seeder once per database', () => {
    const d = freshDb();
    expect(seedDemoData(d, [insert('accounts')])).toEqual(['accounts']);
    expect(seedDemoData(d, [insert('accounts'), insert('clients')])).toEqual(['clients']);
    expect(rows(d)).toEqual(['accounts', 'clients']);
  });

  it('leaves no half of a failing seeder behind and retries it next time', () => {
    const d = freshDb();
    const failing: Seeder = {
      name: 'clients',
      run: (inner) => {
        insert('clients').run(inner);
        throw new Error('bad demo row');
      },
    };
    expect(() => seedDemoData(d, [insert('accounts'), failing])).toThrow('bad demo row');
    expect(rows(d)).toEqual(['accounts']);
    expect(seedDemoData(d, [insert('accounts'), insert('clients')])).toEqual(['clients']);
  });
});

describe('seeders of the areas', () => {
  it('skips a seeder whose work a database recorded under a former name', () => {
    const d = freshDb();
    d.prepare("INSERT INTO meta (key, value) VALUES ('seed:workspace', 'then')").run();
    const renamed: Seeder = { ...insert('alerts'), formerly: ['workspace'] };
    expect(seedDemoData(d, [renamed, insert('letters')])).toEqual(['letters']);
    expect(rows(d)).toEqual(['letters']);
  });

  it('opens a demo database seeded before the split without adding demo rows again', () => {
    const d = freshDb();
    const all = seedersOf(areas);
    expect(seedDemoData(d, all, testConfig())).toEqual([
      'accounts',
      'legal',
      'caseload',
      'session-notes',
      'smart-phrases',
      'alerts',
      'schedule',
      'hours demo logs',
      'assessment-histories',
      'treatment-plans',
      'chart-tasks-and-access',
      'portal-demo-client',
      'chart-records',
      'chart-consents',
      'supervision-notes',
      'scribe-transcripts',
      'risk-records',
      'agent profiles and memory',
      'dashboard-onboarding',
      'outreach drafts',
      'assistant proposals',
      'learned assistant preferences',
      'practice',
      'frontdesk',
      'billing',
      'claims',
      'finances',
      'supervision demo notebooks',
      'family-maps',
      'background work and standing orders',
      'consult conversations',
    ]);
    const counts = () =>
      d
        .prepare("SELECT (SELECT COUNT(*) FROM patient_alerts) || '/' || (SELECT COUNT(*) FROM legal_acceptances)")
        .pluck()
        .get();
    const before = counts();
    // As the earlier service left it: one record for the acceptances and alerts together.
    d.exec(
      "DELETE FROM meta WHERE key IN ('seed:legal', 'seed:alerts'); INSERT INTO meta (key, value) VALUES ('seed:workspace', 'then')",
    );
    expect(seedDemoData(d, all, testConfig())).toEqual([]);
    expect(counts()).toBe(before);
  });
});
