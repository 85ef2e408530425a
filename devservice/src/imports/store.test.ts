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
    expect(result).toEqual({
      created_count: 1,
      skipped_count: 3,
      error_count: 2,
      errors: [
        { row: 5, reason: 'Enter a name or initials.' },
        { row: 6, reason: '"age" must be a whole number from 0 to 120.' },
      ],
    });
    expect(charts().map((c) => c.display_name)).toEqual(['Nia Holt', 'Someone Else']);
  });
});

describe('CSV imports', () => {
  it('refuses each row the add dialog would refuse, by row number and reason, and keeps the rest', () => {
    const csv = [
      'name,email,dob,client_type',
      'Rae Lund,,1990-02-30,robot',
      '"Berg, Anna",anna@example.test,1985-07-14,family',
      'Kim Ode,kim@example,,',
      ',nobody@example.test,,',
      'Tove Dahl,,1985-13-45,',
      'Ines Vale,,2999-01-01,',
      '"Quinn ""Q"" Moss",q@example.test,2000-02-29,',
    ].join('\n');
    expect(importCsv(db, me, csv)).toEqual({
      created_count: 2,
      skipped_count: 0,
      error_count: 5,
      errors: [
        { row: 2, reason: 'Enter a real date of birth, not in the future.' },
        { row: 4, reason: "That email doesn't look right. Double-check and try again." },
        { row: 5, reason: 'Enter a name or initials.' },
        { row: 6, reason: 'Enter a real date of birth, not in the future.' },
        { row: 7, reason: 'Enter a real date of birth, not in the future.' },
      ],
    });
    expect(charts().map((c) => [c.display_name, c.first_name, c.last_name, c.date_of_birth, c.client_type])).toEqual([
      ['Anna Berg', 'Anna', 'Berg', '1985-07-14', 'family'],
      ['Quinn "Q" Moss', 'Quinn', '"Q" Moss', '2000-02-29', 'individual'],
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
