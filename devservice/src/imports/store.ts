import { parse } from 'csv-parse/sync';
import type { Db } from '../db.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { badRequest, type Fields, isCalendarDate } from '../http.js';
import { cleanFields, createPatient } from '../patients/store.js';

export interface ImportResult {
  created_count: number;
  skipped_count: number;
  error_count: number;
  /** Each refused row: its number as a spreadsheet shows it (the header is row 1) and why. */
  errors: { row: number; reason: string }[];
}

// The add dialog's rules, in its words, so a row is refused for what the form would refuse.
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Why the add dialog would refuse this row, or null when it would save it. */
export function rowProblem(row: Fields, today: string): string | null {
  const first = String(row.first_name ?? '').trim();
  const last = String(row.last_name ?? '').trim();
  if (!String(row.display_name ?? '').trim() && !first && !last) return 'Enter a name or initials.';
  const email = String(row.email ?? '').trim();
  if (email && !EMAIL.test(email)) return "That email doesn't look right. Double-check and try again.";
  const dob = String(row.date_of_birth ?? '').trim();
  // Calendar dates compare as text; a birth date after today is as wrong as a 13th month.
  if (dob && (!isCalendarDate(dob) || dob > today)) return 'Enter a real date of birth, not in the future.';
  return null;
}

/** "Berg, Anna" is a family name first; "Anna Berg" a given name first. */
export function splitName(name: string): [string, string] {
  const comma = name.indexOf(',');
  if (comma > 0) return [name.slice(comma + 1).trim(), name.slice(0, comma).trim()];
  const [first = '', ...rest] = name.trim().split(/\s+/);
  return [first, rest.join(' ')];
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

/** `firstRow` is the number the first of `rows` has in the caller's list (2 under a CSV header). */
export function importRows(db: Db, therapistId: number, rows: Fields[], firstRow = 1): ImportResult {
  const seen = existingKeys(db, therapistId);
  // A birth date is in the future by the clinician's calendar, not the server's.
  const today = clinicianToday(db, therapistId);
  const result: ImportResult = { created_count: 0, skipped_count: 0, error_count: 0, errors: [] };
  const refuse = (index: number, reason: string) => {
    result.error_count += 1;
    result.errors.push({ row: index + firstRow, reason });
  };
  db.transaction(() => {
    for (const [index, row] of rows.entries()) {
      const problem = rowProblem(row, today);
      if (problem) {
        refuse(index, problem);
        continue;
      }
      try {
        const first = String(row.first_name ?? '').trim();
        const last = String(row.last_name ?? '').trim();
        const name = String(row.display_name ?? '').trim() || [first, last].filter(Boolean).join(' ');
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
      } catch (error) {
        refuse(index, error instanceof Error && error.message ? error.message : 'This row could not be saved.');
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
      const [first, last] = splitName(row.name ?? '');
      const type = (row.client_type ?? '').toLowerCase();
      const given = row.first_name || first;
      const family = row.last_name || last;
      return {
        // A "Last, First" name is shown the way it is spoken.
        display_name: [given, family].filter(Boolean).join(' ') || (row.name ?? ''),
        first_name: given,
        last_name: family,
        email: row.email,
        phone: row.phone,
        date_of_birth: row.dob || null,
        client_type: CLIENT_TYPES.has(type) ? type : 'individual',
        diagnoses: row.diagnosis,
      };
    }),
    2,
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
      date_of_birth: row.date_of_birth || null,
    })),
    2,
  );
}
