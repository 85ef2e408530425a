import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Db } from '../db.js';
import { listPatients } from '../patients/store.js';
import { emptyDb, refusal, makeClinician, makePatient } from '../testing.js';
import { importCsv, importRows, importVendorCsv } from './store.js';

let db: Db;
let me: number;
beforeEach(() => {
  db = emptyDb();
  me = makeClinician(db);
});
afterEach(() => db.close());

const charts = () => listPatients(db, me, { search: '', status: 'all' });

describe('importRows', () => {
  it('skips clients already on file or earlier in the batch, by name or email, and counts rows without a name', () => {
    makePatient(db, me, { display_name: 'Nia Holt', email: 'nia@example.test' });
    makePatient(db, makeClinician(db), { display_name: 'Someone Else' });
    const result = importRows(db, me, [
      { first_name: 'NIA', last_name: 'HOLT' },
      { display_name: 'N. Holt', email: 'Nia@Example.test' },
      { display_name: 'Someone Else' },
      { display_name: 'Someone Else' },
      { first_name: ' ', email: 'nobody@example.test' },
      { display_name: 'Too Old', age: 400 },
    ]);
    expect(result).toEqual({ created_count: 1, skipped_count: 3, error_count: 2 });
    expect(charts().map((c) => c.display_name)).toEqual(['Nia Holt', 'Someone Else']);
  });
});

describe('CSV imports', () => {
  it('keeps a row whose birth date is not a real day, without the date', () => {
    const csv = 'name,dob,client_type\nRae Lund,1990-02-30,robot\nOla Berg,1985-07-14,family\n';
    expect(importCsv(db, me, csv)).toEqual({ created_count: 2, skipped_count: 0, error_count: 0 });
    expect(charts().map((c) => [c.display_name, c.date_of_birth ?? null, c.client_type])).toEqual([
      ['Rae Lund', null, 'individual'],
      ['Ola Berg', '1985-07-14', 'family'],
    ]);
  });

  it.each<[string, () => unknown, string]>([
    ['an empty paste', () => importCsv(db, me, ' \n'), 'The CSV is empty.'],
    [
      'broken quoting',
      () => importCsv(db, me, 'name\n"unclosed\n'),
      'That CSV could not be read. Check the header row and quoting.',
    ],
    [
      'an unknown time zone',
      () => importVendorCsv(db, me, 'First Name\nAva\n', 'Mars/Base'),
      'That time zone is not known.',
    ],
  ])('refuses %s with a sentence and imports nothing', (_case, run, message) => {
    expect(run).toThrow(refusal(400, message));
    expect(charts()).toEqual([]);
  });
});
