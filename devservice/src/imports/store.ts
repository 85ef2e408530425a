import { parse } from 'csv-parse/sync';
import type { Db } from '../db.js';
import { badRequest, type Fields, isCalendarDate } from '../http.js';
import { cleanFields, createPatient } from '../patients/store.js';

export interface ImportResult {
  created_count: number;
  skipped_count: number;
  error_count: number;
}

/** Rows keyed by snake_cased header names; throws the parser's error on malformed text. */
export function parseCsvRows(csv: string): Record<string, string>[] {
  return parse(csv, {
    columns: (header: string[]) => header.map((name) => name.trim().toLowerCase().replace(/\s+/g, '_')),
    skip_empty_lines: true,
    trim: true,
    relax_column_count: true,
    bom: true,
  }) as Record<string, string>[];
}

function readRows(csv: string): Record<string, string>[] {
  if (!csv.trim()) throw badRequest('The CSV is empty.');
  try {
    return parseCsvRows(csv);
  } catch {
    throw badRequest('That CSV could not be read. Check the header row and quoting.');
  }
}

function existingKeys(db: Db, therapistId: number): Set<string> {
  const keys = new Set<string>();
  for (const text of db
    .prepare('SELECT fields FROM patients WHERE therapist_id = ?')
    .pluck()
    .all(therapistId) as string[]) {
    try {
      const fields = JSON.parse(text) as Fields;
      if (typeof fields.email === 'string' && fields.email) keys.add(`email:${fields.email.toLowerCase()}`);
      if (typeof fields.display_name === 'string' && fields.display_name)
        keys.add(`name:${fields.display_name.toLowerCase()}`);
    } catch {
      // A damaged row matches nothing.
    }
  }
  return keys;
}

export function importRows(db: Db, therapistId: number, rows: Fields[]): ImportResult {
  const seen = existingKeys(db, therapistId);
  const result: ImportResult = { created_count: 0, skipped_count: 0, error_count: 0 };
  db.transaction(() => {
    for (const row of rows) {
      try {
        const first = String(row.first_name ?? '').trim();
        const last = String(row.last_name ?? '').trim();
        const name = String(row.display_name ?? '').trim() || [first, last].filter(Boolean).join(' ');
        if (!name) throw new Error('no name');
        const email = String(row.email ?? '')
          .trim()
          .toLowerCase();
        if (seen.has(`name:${name.toLowerCase()}`) || (email && seen.has(`email:${email}`))) {
          result.skipped_count += 1;
          continue;
        }
        createPatient(
          db,
          therapistId,
          cleanFields({
            ...row,
            display_name: name,
            first_name: first || null,
            last_name: last || null,
            email: email || null,
          }),
        );
        seen.add(`name:${name.toLowerCase()}`);
        if (email) seen.add(`email:${email}`);
        result.created_count += 1;
      } catch {
        result.error_count += 1;
      }
    }
  })();
  return result;
}

const CLIENT_TYPES = new Set(['individual', 'couple', 'family', 'group']);

/** The generic columns: name, first_name, last_name, email, phone, dob, client_type, diagnosis. */
export function importCsv(db: Db, therapistId: number, csv: string): ImportResult {
  return importRows(
    db,
    therapistId,
    readRows(csv).map((row) => {
      const [first = '', ...rest] = (row.name ?? '').split(/\s+/);
      const type = (row.client_type ?? '').toLowerCase();
      return {
        display_name: row.name ?? '',
        first_name: row.first_name || first,
        last_name: row.last_name || rest.join(' '),
        email: row.email,
        phone: row.phone,
        date_of_birth: isCalendarDate(row.dob ?? '') ? row.dob : null,
        client_type: CLIENT_TYPES.has(type) ? type : 'individual',
        diagnoses: row.diagnosis,
      };
    }),
  );
}

/** The vendor's client export: its own column names; the time zone is checked, not stored. */
export function importVendorCsv(db: Db, therapistId: number, csv: string, timezone: string): ImportResult {
  if (timezone) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: timezone });
    } catch {
      throw badRequest('That time zone is not known.');
    }
  }
  return importRows(
    db,
    therapistId,
    readRows(csv).map((row) => ({
      first_name: row.first_name ?? row.client_first_name ?? '',
      last_name: row.last_name ?? row.client_last_name ?? '',
      display_name: row.preferred_name ?? '',
      email: row.email ?? row.email_address,
      phone: row.mobile_phone ?? row.phone ?? row.phone_number,
      date_of_birth: isCalendarDate(row.date_of_birth ?? '') ? row.date_of_birth : null,
    })),
  );
}
