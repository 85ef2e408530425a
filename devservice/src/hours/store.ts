import { createHash, randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, isCalendarDate, notFound, text } from '../http.js';

export const BUCKETS = [
  'direct',
  'relational',
  'advocacy',
  'live_supervision',
  'case_supervision',
  'training',
  'other',
] as const;
export type Bucket = (typeof BUCKETS)[number];
export const PERIODS = ['this_day', 'this_week', 'this_month', 'this_year', 'all_time'] as const;
export type Period = (typeof PERIODS)[number];
export const SHARE_DAYS = 30;
export const SOURCES = ['voice', 'session_auto', 'offline_queue', 'import_summary'] as const;

export interface Category {
  id: number;
  name: string;
  bucket: Bucket;
  goal_hours: number | null;
  goal_type: 'min' | 'max' | null;
  rollup: boolean;
  sort_order: number;
}

export interface Entry {
  id: number;
  entry_date: string;
  category_id: number;
  hours: number;
  title: string;
  note: string;
  provider: string;
  start_time: string | null;
  end_time: string | null;
  source: string | null;
  source_ref: string | null;
}

type Seed = Omit<Category, 'id' | 'sort_order'>;
const seed = (
  name: string,
  bucket: Bucket,
  goal_hours: number | null = null,
  goal_type: 'min' | 'max' | null = null,
  rollup = false,
): Seed => ({
  name,
  bucket,
  goal_hours,
  goal_type,
  rollup,
});

/**
 * Each program's categories and goals, by credential. Associates count toward the board's 3000
 * hours; trainees toward their degree program's practicum.
 */
export const BOARD_CATEGORIES: Record<'associate' | 'trainee', Seed[]> = {
  associate: [
    seed('Direct clinical counseling', 'direct', 1750, 'min', true),
    seed('Couples, families and children', 'relational', 500, 'min', true),
    seed('Client-centered advocacy', 'advocacy'),
    seed('Individual or triadic supervision', 'live_supervision', 104, 'min'),
    seed('Group supervision', 'case_supervision'),
    seed('Workshops, seminars and trainings', 'training'),
    seed('Non-clinical experience', 'other', 1250, 'max'),
  ],
  trainee: [
    seed('Direct client contact', 'direct', 300, 'min', true),
    seed('Relational (couples / families / groups)', 'relational', 150, 'min', true),
    seed('Client-centered advocacy', 'advocacy', 75, 'max'),
    seed('Live or video supervision', 'live_supervision', 50, 'min'),
    seed('Case-report supervision', 'case_supervision', 50, 'min'),
    seed('Trainings & CEs', 'training'),
    seed('Paperwork and indirect', 'other', 100, 'max'),
  ],
};

function credentialOf(db: Db, therapistId: number): string {
  const row = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string } | undefined;
  return row?.credential_type ?? 'trainee';
}

/** The program's categories are made the first time the log is opened. */
export function ensureCategories(db: Db, therapistId: number): void {
  const count = db.prepare('SELECT COUNT(*) AS n FROM hours_categories WHERE therapist_id = ?').get(therapistId) as {
    n: number;
  };
  if (count.n > 0) return;
  const list = credentialOf(db, therapistId) === 'trainee' ? BOARD_CATEGORIES.trainee : BOARD_CATEGORIES.associate;
  const insert = db.prepare(
    'INSERT INTO hours_categories (therapist_id, name, bucket, goal_hours, goal_type, rollup, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?)',
  );
  list.forEach((category, index) =>
    insert.run(
      therapistId,
      category.name,
      category.bucket,
      category.goal_hours,
      category.goal_type,
      category.rollup ? 1 : 0,
      index + 1,
    ),
  );
}

interface CategoryRow extends Omit<Category, 'rollup'> {
  rollup: number;
}

export function listCategories(db: Db, therapistId: number): Category[] {
  ensureCategories(db, therapistId);
  const rows = db
    .prepare(
      'SELECT id, name, bucket, goal_hours, goal_type, rollup, sort_order FROM hours_categories WHERE therapist_id = ? AND archived_at IS NULL ORDER BY sort_order, id',
    )
    .all(therapistId) as CategoryRow[];
  return rows.map((row) => ({ ...row, rollup: row.rollup === 1 }));
}

const ENTRY_COLUMNS =
  'id, entry_date, category_id, hours, title, note, provider, start_time, end_time, source, source_ref';

export function listEntries(db: Db, therapistId: number, limit = 2000): Entry[] {
  return db
    .prepare(
      `SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE therapist_id = ? ORDER BY entry_date DESC, id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as Entry[];
}

/** Monday of the week holding a calendar date, as a calendar date. */
export function weekStart(day: string): string {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  const date = new Date(Date.UTC(y, m - 1, d));
  const back = (date.getUTCDay() + 6) % 7;
  date.setUTCDate(date.getUTCDate() - back);
  return date.toISOString().slice(0, 10);
}

/** The first day each period covers, up to and including today. */
export function periodStarts(today: string): Record<Period, string> {
  return {
    this_day: today,
    this_week: weekStart(today),
    this_month: `${today.slice(0, 7)}-01`,
    this_year: `${today.slice(0, 4)}-01-01`,
    all_time: '0000-01-01',
  };
}

const round2 = (value: number) => Math.round(value * 100) / 100;

/**
 * Totals per period: per bucket, and per category (a roll-up category counts every hour of its
 * bucket). Entries after today count toward all time only.
 */
export function totalsOf(
  categories: Category[],
  entries: Pick<Entry, 'entry_date' | 'category_id' | 'hours'>[],
  today: string,
) {
  const starts = periodStarts(today);
  const bucketOf = new Map(categories.map((category) => [category.id, category.bucket]));
  const result = {} as Record<
    Period,
    { perBucket: { bucket: Bucket; logged: number }[]; perCategory: (Category & { logged: number })[] }
  >;
  for (const period of PERIODS) {
    const inPeriod = entries.filter(
      (entry) => period === 'all_time' || (entry.entry_date >= starts[period] && entry.entry_date <= today),
    );
    const byCategory = new Map<number, number>();
    const byBucket = new Map<Bucket, number>();
    for (const entry of inPeriod) {
      byCategory.set(entry.category_id, (byCategory.get(entry.category_id) ?? 0) + entry.hours);
      const bucket = bucketOf.get(entry.category_id);
      if (bucket) byBucket.set(bucket, (byBucket.get(bucket) ?? 0) + entry.hours);
    }
    result[period] = {
      perBucket: BUCKETS.map((bucket) => ({ bucket, logged: round2(byBucket.get(bucket) ?? 0) })),
      perCategory: categories.map((category) => ({
        ...category,
        logged: round2(category.rollup ? (byBucket.get(category.bucket) ?? 0) : (byCategory.get(category.id) ?? 0)),
      })),
    };
  }
  return result;
}

function categoryOf(db: Db, therapistId: number, id: unknown): number {
  const number = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
  if (typeof number !== 'number' || !Number.isSafeInteger(number)) throw badRequest('Choose a category.');
  const row = db
    .prepare('SELECT id FROM hours_categories WHERE id = ? AND therapist_id = ? AND archived_at IS NULL')
    .get(number, therapistId);
  if (!row) throw badRequest('That category is not in your log.');
  return number;
}

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

/** An entry as the client sends it, checked; every refusal names what to fix. */
export function readEntry(db: Db, therapistId: number, fields: Fields): Omit<Entry, 'id'> {
  const entry_date = text(fields, 'entry_date', { max: 10 });
  if (!isCalendarDate(entry_date)) throw badRequest('The date must be a day (YYYY-MM-DD).');
  const hours = typeof fields.hours === 'string' ? Number(fields.hours) : fields.hours;
  if (typeof hours !== 'number' || !Number.isFinite(hours) || hours <= 0 || hours > 24) {
    throw badRequest('Hours must be more than 0 and at most 24.');
  }
  const time = (key: string) => {
    const value = text(fields, key, { max: 5 });
    if (value === '') return null;
    if (!TIME.test(value)) throw badRequest(`"${key}" must be a time (HH:MM).`);
    return value;
  };
  const source = text(fields, 'source', { max: 40 }) || null;
  if (source !== null && !(SOURCES as readonly string[]).includes(source))
    throw badRequest('That entry source is not known.');
  return {
    entry_date,
    category_id: categoryOf(db, therapistId, fields.category_id),
    hours: round2(hours),
    title: text(fields, 'title', { max: 200 }),
    note: text(fields, 'note', { max: 4000 }),
    provider: text(fields, 'provider', { max: 200 }),
    start_time: time('start_time'),
    end_time: time('end_time'),
    source,
    source_ref: text(fields, 'source_ref', { max: 200 }) || null,
  };
}

/**
 * Stores an entry. An entry whose source reference is already in the log (a signed session
 * logged twice, a queued entry sent again) is answered with the one stored, not added again.
 */
export function addEntry(db: Db, therapistId: number, entry: Omit<Entry, 'id'>): { entry: Entry; created: boolean } {
  if (entry.source_ref) {
    const existing = db
      .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE therapist_id = ? AND source_ref = ?`)
      .get(therapistId, entry.source_ref) as Entry | undefined;
    if (existing) return { entry: existing, created: false };
  }
  const result = db
    .prepare(
      `INSERT INTO hours_entries (therapist_id, entry_date, category_id, hours, title, note, provider, start_time, end_time, source, source_ref, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      entry.entry_date,
      entry.category_id,
      entry.hours,
      entry.title,
      entry.note,
      entry.provider,
      entry.start_time,
      entry.end_time,
      entry.source,
      entry.source_ref,
      new Date().toISOString(),
    );
  return { entry: { id: Number(result.lastInsertRowid), ...entry }, created: true };
}

export function updateEntry(db: Db, therapistId: number, id: number, entry: Omit<Entry, 'id'>): Entry {
  const result = db
    .prepare(
      `UPDATE hours_entries SET entry_date = ?, category_id = ?, hours = ?, title = ?, note = ?, provider = ?, start_time = ?, end_time = ?
       WHERE id = ? AND therapist_id = ?`,
    )
    .run(
      entry.entry_date,
      entry.category_id,
      entry.hours,
      entry.title,
      entry.note,
      entry.provider,
      entry.start_time,
      entry.end_time,
      id,
      therapistId,
    );
  if (result.changes === 0) throw notFound('That entry is not in your log.');
  return db.prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE id = ?`).get(id) as Entry;
}

export function deleteEntry(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM hours_entries WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('That entry is not in your log.');
}

/** Hours per day of one month ("YYYY-MM"). */
export function monthDays(db: Db, therapistId: number, month: string): { date: string; hours: number }[] {
  const rows = db
    .prepare(
      `SELECT entry_date AS date, SUM(hours) AS hours FROM hours_entries
       WHERE therapist_id = ? AND entry_date >= ? AND entry_date <= ? GROUP BY entry_date ORDER BY entry_date`,
    )
    .all(therapistId, `${month}-01`, `${month}-31`) as { date: string; hours: number }[];
  return rows.map((row) => ({ date: row.date, hours: round2(row.hours) }));
}

/** Totals-summary rows applied: each adds only what is missing, as one dated entry. */
export function applySummary(
  db: Db,
  therapistId: number,
  asOf: string,
  rows: { category_id: unknown; hours: unknown }[],
): number {
  let added = 0;
  for (const row of rows) {
    const hours = Number(row.hours);
    if (!Number.isFinite(hours) || hours <= 0) continue;
    const category_id = categoryOf(db, therapistId, row.category_id);
    addEntry(db, therapistId, {
      entry_date: asOf,
      category_id,
      hours: round2(hours),
      title: 'Imported totals',
      note: '',
      provider: '',
      start_time: null,
      end_time: null,
      source: 'import_summary',
      source_ref: null,
    });
    added += 1;
  }
  return added;
}

const digest = (token: string) => createHash('sha256').update(token).digest('hex');

export interface ShareLink {
  id: number;
  label: string;
  token: string;
  expires_at: string;
}

export function createShareLink(db: Db, therapistId: number, label: string, days: number, now = new Date()): ShareLink {
  const token = randomBytes(24).toString('base64url');
  const expires_at = new Date(now.getTime() + days * 86_400_000).toISOString();
  const result = db
    .prepare(
      'INSERT INTO hours_share_links (therapist_id, label, token_hash, token, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(therapistId, label, digest(token), token, now.toISOString(), expires_at);
  return { id: Number(result.lastInsertRowid), label, token, expires_at };
}

export function activeShareLinks(db: Db, therapistId: number, now = new Date()): ShareLink[] {
  return db
    .prepare(
      'SELECT id, label, token, expires_at FROM hours_share_links WHERE therapist_id = ? AND revoked_at IS NULL AND expires_at > ? ORDER BY id DESC',
    )
    .all(therapistId, now.toISOString()) as ShareLink[];
}

export function revokeShareLink(db: Db, therapistId: number, id: number, now = new Date()): void {
  const result = db
    .prepare('UPDATE hours_share_links SET revoked_at = ? WHERE id = ? AND therapist_id = ? AND revoked_at IS NULL')
    .run(now.toISOString(), id, therapistId);
  if (result.changes === 0) throw notFound('That share link is not active.');
}

export const SHARE_EXPIRED = 'This share link has expired.';

/** The owner and link behind a token; 404 when unknown, 410 when expired or revoked. */
export function shareOwner(db: Db, token: string, now = new Date()) {
  const row = db
    .prepare(
      `SELECT l.therapist_id, l.label, l.expires_at, l.revoked_at, t.first_name, t.last_name
       FROM hours_share_links l JOIN therapists t ON t.id = l.therapist_id WHERE l.token_hash = ?`,
    )
    .get(digest(token)) as
    | {
        therapist_id: number;
        label: string;
        expires_at: string;
        revoked_at: string | null;
        first_name: string;
        last_name: string;
      }
    | undefined;
  if (!row) throw notFound('This share link is no longer available.');
  if (row.revoked_at !== null || row.expires_at <= now.toISOString()) throw new ApiError(410, SHARE_EXPIRED);
  return row;
}

/** Quoted when a cell could be read as a formula by a spreadsheet, or holds a separator. */
export function csvCell(value: unknown): string {
  let cell = value === null || value === undefined ? '' : String(value);
  if (/^[=+\-@\t\r]/.test(cell)) cell = `'${cell}`;
  return /[",\n\r]/.test(cell) || cell !== cell.trim() ? `"${cell.replace(/"/g, '""')}"` : cell;
}

export function entriesCsv(categories: Category[], entries: Entry[]): string {
  const names = new Map(categories.map((category) => [category.id, category.name]));
  const lines = [['date', 'category', 'hours', 'start', 'end', 'title', 'note', 'provider', 'source'].join(',')];
  for (const entry of [...entries].reverse()) {
    lines.push(
      [
        entry.entry_date,
        names.get(entry.category_id) ?? '(deleted)',
        entry.hours,
        entry.start_time,
        entry.end_time,
        entry.title,
        entry.note,
        entry.provider,
        entry.source,
      ]
        .map(csvCell)
        .join(','),
    );
  }
  return `${lines.join('\r\n')}\r\n`;
}

const escapeHtml = (value: unknown) =>
  String(value ?? '').replace(
    /[&<>"']/g,
    (char) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[char] ?? char,
  );

/**
 * The printable summary: month by month with each category's subtotal, then the all-time totals
 * against the goals. Self-contained HTML (no scripts) the browser prints or saves as PDF.
 */
export function summaryHtml(owner: string, categories: Category[], entries: Entry[], today: string): string {
  const months = new Map<string, Map<number, number>>();
  for (const entry of entries) {
    const month = entry.entry_date.slice(0, 7);
    const row = months.get(month) ?? new Map<number, number>();
    row.set(entry.category_id, (row.get(entry.category_id) ?? 0) + entry.hours);
    months.set(month, row);
  }
  const head = categories.map((category) => `<th>${escapeHtml(category.name)}</th>`).join('');
  const body = [...months.keys()]
    .sort()
    .map((month) => {
      const row = months.get(month) as Map<number, number>;
      const cells = categories.map((category) => `<td>${round2(row.get(category.id) ?? 0)}</td>`).join('');
      const total = round2([...row.values()].reduce((sum, value) => sum + value, 0));
      return `<tr><th>${escapeHtml(month)}</th>${cells}<td><b>${total}</b></td></tr>`;
    })
    .join('');
  const allTime = totalsOf(categories, entries, today).all_time.perCategory;
  const goals = allTime
    .map((category) => {
      const goal = category.goal_hours === null ? '' : `${category.goal_hours} (${category.goal_type ?? 'target'})`;
      return `<tr><th>${escapeHtml(category.name)}</th><td>${category.logged}</td><td>${escapeHtml(goal)}</td></tr>`;
    })
    .join('');
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Hours summary</title>
<style>body{font:14px system-ui,sans-serif;margin:24px;color:#222}table{border-collapse:collapse;margin:12px 0}th,td{border:1px solid #ccc;padding:4px 8px;text-align:right}th{text-align:left;background:#f4f6f8}</style>
</head><body><h1>Hours summary: ${escapeHtml(owner)}</h1><p>As of ${escapeHtml(today)}. A personal copy; the program's tracker remains the official record.</p>
<h2>By month</h2><table><tr><th>Month</th>${head}<th>Total</th></tr>${body}</table>
<h2>Totals and goals</h2><table><tr><th>Category</th><th>Logged</th><th>Goal</th></tr>${goals}</table></body></html>`;
}
