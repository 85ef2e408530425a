import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';

export const now = () => new Date().toISOString();

export function parse<T>(text: string | null, fallback: T): T {
  if (!text) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/**
 * A form's answers as stored: plain values only, bounded, so a record is data and never grows
 * without limit. Text is kept as typed; nothing reads it as markup.
 */
export function cleanContent(value: unknown, depth = 0): unknown {
  if (value === null || typeof value === 'boolean') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') {
    if (value.length > 5000) throw badRequest('An answer is too long (5000 characters at most).');
    return value;
  }
  if (depth >= 3) throw badRequest('The form is nested too deeply.');
  if (Array.isArray(value)) {
    if (value.length > 100) throw badRequest('The form has too many entries.');
    return value.map((item) => cleanContent(item, depth + 1));
  }
  if (typeof value === 'object') {
    const entries = Object.entries(value as Fields);
    if (entries.length > 100) throw badRequest('The form has too many entries.');
    return Object.fromEntries(
      entries
        .filter(([key]) => key.length <= 64 && /^[a-z0-9_]+$/i.test(key))
        .map(([key, item]) => [key, cleanContent(item, depth + 1)]),
    );
  }
  return null;
}

export function contentOf(body: Fields): Fields {
  const value = body.content;
  if (value === undefined || value === null) return {};
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest('"content" must be an object.');
  return cleanContent(value) as Fields;
}

export function noteOf(body: Fields, key = 'clinical_note'): string {
  const value = body[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  if (value.length > 10000) throw badRequest(`"${key}" is too long.`);
  return value.trim();
}

export function authorName(db: Db, id: number | null): string | null {
  if (id === null) return null;
  const row = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(id) as
    { first_name: string; last_name: string } | undefined;
  return row ? `${row.first_name} ${row.last_name}`.trim() : null;
}

export function isPreLicensed(db: Db, therapistId: number): boolean {
  const row = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string } | undefined;
  return row?.credential_type !== 'licensed';
}

// ---- records kept per client, newest first ------------------------------------------------------

/** The dated, append-only record kinds, each with the moment it was made. */
const RECORDED_AT = { risk_levels: 'set_at', risk_safe_t: 'administered_at', risk_nssi: 'administered_at' } as const;
export type RecordTable = keyof typeof RECORDED_AT;

/** Newest first; records made in the same moment keep the order they were entered in. */
function newestSql(table: RecordTable, columns: string): string {
  return `SELECT ${columns} FROM ${table} WHERE patient_id = ? ORDER BY ${RECORDED_AT[table]} DESC, id DESC`;
}

export function allNewestFirst<Row>(db: Db, table: RecordTable, patientId: number): Row[] {
  return db.prepare(newestSql(table, '*')).all(patientId) as Row[];
}
