import type { Db } from '../db.js';
import { notFound } from '../http.js';
import { checkDayTotal, type Entry, ENTRY_COLUMNS } from './store.js';

/** Edits and deletions of entries, each kept with what it held before. */

/** The fields a clinician edits, as the history keeps them before and after a change. */
export const TRACKED_FIELDS = [
  'entry_date',
  'category_id',
  'site_id',
  'hours',
  'title',
  'note',
  'provider',
  'start_time',
  'end_time',
] as const;
type Tracked = Pick<Entry, (typeof TRACKED_FIELDS)[number]>;
const trackedOf = (entry: Entry): Tracked =>
  Object.fromEntries(TRACKED_FIELDS.map((field) => [field, entry[field]])) as Tracked;

function storedEntry(db: Db, therapistId: number, id: number): Entry {
  const entry = db
    .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE id = ? AND therapist_id = ?`)
    .get(id, therapistId) as Entry | undefined;
  if (!entry) throw notFound('That entry is not in your log.');
  return entry;
}

function recordChange(
  db: Db,
  therapistId: number,
  entryId: number,
  change: 'update' | 'delete',
  before: Tracked,
  after: Tracked | null,
  by: number,
): void {
  db.prepare(
    `INSERT INTO hours_entry_history (therapist_id, entry_id, change_type, before, after, changed_by, changed_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    therapistId,
    entryId,
    change,
    JSON.stringify(before),
    after === null ? null : JSON.stringify(after),
    by,
    new Date().toISOString(),
  );
}

/**
 * Saves an edit and keeps what the entry held before, so a supervisor or board audit can see
 * how logged hours changed. An edit that changes nothing leaves no trace.
 */
export function updateEntry(
  db: Db,
  therapistId: number,
  id: number,
  entry: Omit<Entry, 'id'>,
  by = therapistId,
): Entry {
  return db.transaction(() => {
    const before = storedEntry(db, therapistId, id);
    checkDayTotal(db, therapistId, entry, id);
    db.prepare(
      `UPDATE hours_entries SET entry_date = ?, category_id = ?, hours = ?, title = ?, note = ?, provider = ?, start_time = ?, end_time = ?, site_id = ?
       WHERE id = ? AND therapist_id = ?`,
    ).run(
      entry.entry_date,
      entry.category_id,
      entry.hours,
      entry.title,
      entry.note,
      entry.provider,
      entry.start_time,
      entry.end_time,
      entry.site_id,
      id,
      therapistId,
    );
    const after = storedEntry(db, therapistId, id);
    const was = trackedOf(before);
    const now = trackedOf(after);
    if (TRACKED_FIELDS.some((field) => was[field] !== now[field]))
      recordChange(db, therapistId, id, 'update', was, now, by);
    return after;
  })();
}

export function deleteEntry(db: Db, therapistId: number, id: number, by = therapistId): void {
  db.transaction(() => {
    const before = storedEntry(db, therapistId, id);
    db.prepare('DELETE FROM hours_entries WHERE id = ? AND therapist_id = ?').run(id, therapistId);
    recordChange(db, therapistId, id, 'delete', trackedOf(before), null, by);
  })();
}

/**
 * Removes every entry a totals-summary import added. Each leaves a deletion in its history, as a
 * hand delete does, so the deleted-entries view and the audit trail still show those hours.
 */
export function clearSummaryImports(db: Db, therapistId: number, by = therapistId): { deleted: number; hours: number } {
  return db.transaction(() => {
    const entries = db
      .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE therapist_id = ? AND source = 'import_summary'`)
      .all(therapistId) as Entry[];
    const remove = db.prepare('DELETE FROM hours_entries WHERE id = ? AND therapist_id = ?');
    let hours = 0;
    for (const entry of entries) {
      remove.run(entry.id, therapistId);
      recordChange(db, therapistId, entry.id, 'delete', trackedOf(entry), null, by);
      hours += entry.hours;
    }
    return { deleted: entries.length, hours: Math.round(hours * 100) / 100 };
  })();
}

export interface HistoryItem {
  change_type: 'update' | 'delete';
  before: Tracked;
  after: Tracked | null;
  changed_at: string;
  changed_by_name: string | null;
}

/** An entry's changes, newest first; also after the entry itself was deleted. */
export function entryHistory(db: Db, therapistId: number, entryId: number): HistoryItem[] {
  const rows = db
    .prepare(
      `SELECT h.change_type, h.before, h.after, h.changed_at, t.first_name, t.last_name
       FROM hours_entry_history h LEFT JOIN therapists t ON t.id = h.changed_by
       WHERE h.therapist_id = ? AND h.entry_id = ? ORDER BY h.id DESC`,
    )
    .all(therapistId, entryId) as {
    change_type: 'update' | 'delete';
    before: string;
    after: string | null;
    changed_at: string;
    first_name: string | null;
    last_name: string | null;
  }[];
  if (rows.length === 0) storedEntry(db, therapistId, entryId);
  return rows.map((row) => ({
    change_type: row.change_type,
    before: JSON.parse(row.before) as Tracked,
    after: row.after === null ? null : (JSON.parse(row.after) as Tracked),
    changed_at: row.changed_at,
    changed_by_name: row.first_name === null ? null : `${row.first_name} ${row.last_name ?? ''}`.trim(),
  }));
}

export interface DeletedEntry {
  entry_id: number;
  deleted_at: string;
  deleted_by_name: string | null;
  /** The entry as it stood when it was deleted. */
  entry: Tracked;
}

/** Entries deleted from the log, newest deletion first, each with what it held; their history stays readable. */
export function deletedEntries(db: Db, therapistId: number, limit = 500): DeletedEntry[] {
  const rows = db
    .prepare(
      `SELECT h.entry_id, h.before, h.changed_at, t.first_name, t.last_name
       FROM hours_entry_history h LEFT JOIN therapists t ON t.id = h.changed_by
       WHERE h.therapist_id = ? AND h.change_type = 'delete' ORDER BY h.id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as {
    entry_id: number;
    before: string;
    changed_at: string;
    first_name: string | null;
    last_name: string | null;
  }[];
  return rows.map((row) => ({
    entry_id: row.entry_id,
    deleted_at: row.changed_at,
    deleted_by_name: row.first_name === null ? null : `${row.first_name} ${row.last_name ?? ''}`.trim(),
    entry: JSON.parse(row.before) as Tracked,
  }));
}
